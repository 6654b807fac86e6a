#pragma once
// The time bounds of the tests, stretched for a slow or busy machine: ZELTO_TEST_TIME_SCALE, a
// factor of 1 and up that the test command may set (docs/testing.md), multiplies every bound that
// waits for the machine's own work. A bound the test controls itself (a reply it holds back, a
// time-out it sets) needs no factor.
#include <chrono>
#include <cstdlib>

namespace testtime {

inline double scale() {
    static const double factor = [] {
        const char* given = std::getenv("ZELTO_TEST_TIME_SCALE");
        const double value = given != nullptr ? std::atof(given) : 0.0;
        return value >= 1.0 ? value : 1.0;
    }();
    return factor;
}

template <class Rep, class Period>
std::chrono::steady_clock::duration scaled(std::chrono::duration<Rep, Period> bound) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(bound * scale());
}

} // namespace testtime
