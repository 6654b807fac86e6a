/*
 * Polls with a 1 ms sleep between questions, adding up the measured time of each round.
 */
#include "switch/path/DebouncePoll.h"

#include <chrono>
#include <thread>

#include "platform/ThreadCancellation.h"

bool pollUntilDebounced(const std::function<bool()>& isDebounced, std::int32_t maxTimeMilliSeconds) {
    if (isDebounced()) return true;
    using Clock = std::chrono::steady_clock;
    const std::chrono::nanoseconds allowed = std::chrono::milliseconds(maxTimeMilliSeconds);
    std::chrono::nanoseconds elapsed{0};
    do {
        const Clock::time_point t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        cancellation::cancellationPoint(); // between two polls nothing is half done
        if (isDebounced()) return true;
        // Counted only after a refusal, so even a limit of 0 gets a second question before the
        // loop gives up.
        elapsed += Clock::now() - t0;
    } while (elapsed <= allowed);
    return false;
}
