#pragma once
// How long the self-test waits for an object-protocol card, and how often it asks whether the card
// has finished. Tests shorten both.
#include <chrono>

struct SelfTestTiming {
    std::chrono::milliseconds deadline{300000};
    std::chrono::milliseconds pollInterval{100};
};
