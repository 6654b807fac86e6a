#include "switch/scan/ScanDelay.h"

#include <cmath>

namespace {

// Below this the seconds stay under INT32_MAX even when the nanoseconds round up to a second.
constexpr double kMaxDelayMs = 2147483647000.0;
constexpr std::int64_t kNanosPerSecond = 1000000000;

} // namespace

bool scanDelayFits(double milliseconds) {
    return milliseconds >= 0.0 && milliseconds < kMaxDelayMs;
}

ScanDelayParts splitScanDelay(double milliseconds) {
    const double seconds = std::trunc(milliseconds / 1000.0);
    std::int64_t nanos = std::llround((milliseconds - seconds * 1000.0) * 1000000.0);
    std::int64_t whole = static_cast<std::int64_t>(seconds);
    if (nanos >= kNanosPerSecond) {
        whole += nanos / kNanosPerSecond;
        nanos %= kNanosPerSecond;
    }
    if (nanos < 0) nanos = 0;
    return {static_cast<std::int32_t>(whole), static_cast<std::int32_t>(nanos)};
}
