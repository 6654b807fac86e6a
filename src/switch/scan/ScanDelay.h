#pragma once
// The scan delay in milliseconds as the cards take it: whole seconds in a 32-bit field and the rest
// in nanoseconds.
#include <cstdint>

struct ScanDelayParts {
    std::int32_t seconds = 0;
    std::int32_t nanoseconds = 0;
};

// Not negative, not NaN, not infinite, and its seconds fit the cards' field.
bool scanDelayFits(double milliseconds);
// A delay that fits, split; the nanoseconds are rounded to the nearest (1.001 ms is 1001000 ns).
ScanDelayParts splitScanDelay(double milliseconds);
