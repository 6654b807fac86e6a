#pragma once
// Waiting for an object-protocol card's relays to settle: the card cannot be asked to wait, so it
// is asked again after each 1 ms sleep until it answers yes or the time allowed is spent.
#include <cstdint>
#include <functional>

// True when isDebounced answered true in time. The first question is asked at once; the time of
// each later question counts against maxTimeMilliSeconds together with its sleep.
bool pollUntilDebounced(const std::function<bool()>& isDebounced, std::int32_t maxTimeMilliSeconds);
