#pragma once
// How long the self-test waits for an object-protocol card, and how often it asks whether the card
// has finished. Tests shorten both.
#include <chrono>
#include <functional>
#include <thread>

struct SelfTestTiming {
    using Clock = std::chrono::steady_clock;
    // Sleeps for the interval and answers the time that really passed, which the deadline loses.
    using Sleep = std::function<Clock::duration(Clock::duration)>;

    static Clock::duration sleepMeasured(Clock::duration interval) {
        const auto before = Clock::now();
        std::this_thread::sleep_for(interval);
        return Clock::now() - before;
    }

    std::chrono::milliseconds deadline{300000};
    std::chrono::milliseconds pollInterval{100};
    // A test may count the deadline in polls instead of in a loaded machine's late wake-ups.
    Sleep sleep = sleepMeasured;
};
