#pragma once
// The time a Tarlo wait may spend. Waits run in slices and charge only the slices in which
// nothing happened, so a peer that keeps sending a little keeps the wait alive.
#include <cstdint>

// What a Tarlo client waits for a reply unless it is told otherwise.
constexpr std::int64_t kTarloDefaultTimeoutMs = 25000;

struct TarloBudget {
    std::int32_t seconds = kTarloDefaultTimeoutMs / 1000;
    std::int32_t nanoseconds = 0;
};

constexpr int kTarloSliceMs = 250;

// A budget of ms milliseconds; none left for 0 or less.
TarloBudget tarloBudgetOfMs(std::int64_t ms);
// What is left of a budget, in whole milliseconds.
std::int64_t tarloBudgetMs(const TarloBudget& budget);
// Takes one idle slice off the budget, keeping the nanoseconds within one second of zero.
void tarloChargeSlice(TarloBudget& budget);
// True when nothing is left to wait for.
bool tarloBudgetSpent(const TarloBudget& budget);
