#pragma once
// Disable's two seconds from its call, step by step, so that each step has time of its own whatever
// a card did in the one before: the scanning question ends first (it only spares the stop to cards
// known not to scan; the stop needs no answer, so a short question costs no card its stop), then
// every card's stop (the abort to every card at once, then the clear to every card that stopped,
// each within half of what the step has left), then every card's open image. Each step ends at a
// fixed time from the call, so
// a step that ran late takes only from the next; the last leaves room for the call's own work.
#include <chrono>

struct EmergencyStopTimes {
    using Clock = std::chrono::steady_clock;

    explicit EmergencyStopTimes(Clock::time_point call)
        : question(call + std::chrono::milliseconds(500)), stops(call + std::chrono::milliseconds(1100)),
          openImage(call + std::chrono::milliseconds(1700)) {}

    Clock::time_point question;
    Clock::time_point stops;
    Clock::time_point openImage;
};
