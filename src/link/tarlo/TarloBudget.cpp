/*
 * Keeps a wait's remaining time as seconds plus nanoseconds: a budget is made from milliseconds,
 * charged slice by slice until it counts as spent, and read back in milliseconds.
 */
#include "link/tarlo/TarloBudget.h"

#include <algorithm>

namespace {
constexpr std::int64_t kNanosPerSecond = 1000000000;
}

void tarloChargeSlice(TarloBudget& budget) {
    std::int64_t total = budget.seconds * kNanosPerSecond + budget.nanoseconds;
    total -= kTarloSliceMs * std::int64_t{1000000};
    // Division truncates toward zero, so both parts share one sign: 0.1 s less a slice gives 0 s
    // and -150000000 ns, which tarloBudgetSpent takes as spent.
    budget.seconds = static_cast<std::int32_t>(total / kNanosPerSecond);
    budget.nanoseconds = static_cast<std::int32_t>(total % kNanosPerSecond);
}

bool tarloBudgetSpent(const TarloBudget& budget) {
    return budget.seconds <= 0 && budget.nanoseconds <= 0;
}

TarloBudget tarloBudgetOfMs(std::int64_t ms) {
    if (ms <= 0) return {0, 0};
    const std::int64_t seconds = std::min<std::int64_t>(ms / 1000, INT32_MAX);
    return {static_cast<std::int32_t>(seconds), static_cast<std::int32_t>((ms % 1000) * 1000000)};
}

std::int64_t tarloBudgetMs(const TarloBudget& budget) {
    return std::int64_t{budget.seconds} * 1000 + budget.nanoseconds / 1000000;
}
