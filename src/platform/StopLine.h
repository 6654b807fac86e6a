#pragma once
// The line an emergency stop pulls. A call that stops the cards (Disable, an abort, a reset) comes
// exactly while another thread of the program waits on the same session for a scan to end, and the
// session is held for the whole of that wait. So a stop pulls the session's line before it queues
// for the session: the wait under way, and any wait that begins while a stop is on its way, ends
// at its next step (at once, when the transport sleeps on descriptor() beside its own), drops its
// unfinished exchange as a cancelled one does, and gives the session back; the stop then takes it
// as any call does. Nothing else is let past the session: calls that are no stop still wait.
#include <atomic>
#include <cstdint>
#include <mutex>

class StopLine {
public:
    StopLine();
    ~StopLine();
    StopLine(const StopLine&) = delete;
    StopLine& operator=(const StopLine&) = delete;

    // A stop on its way, for the whole of its call: from construction on, the waits of the line's
    // session end. A child of fork() pulls nothing on its parent's line.
    class Pull {
    public:
        explicit Pull(StopLine& line);
        ~Pull();
        Pull(const Pull&) = delete;
        Pull& operator=(const Pull&) = delete;

    private:
        StopLine* line_;
        const StopLine* outer_; // the line the thread pulled before, if any
    };

    // Whether a stop is on its way: read by a long wait at each of its steps.
    bool pulled() const { return pulls_.load(std::memory_order_acquire) != 0; }
    // Readable while a stop is on its way, for a wait's poll beside its transport's descriptors; -1
    // where the system gave none (the wait then sees the pull at its next step).
    int descriptor() const { return event_; }
    // Whether the calling thread is the one that pulls it: a stop's own waits are not ended by
    // its own pull.
    bool pulledHere() const;

private:
    const std::uint32_t generation_;
    std::mutex mutex_; // orders the count's edges with the descriptor's state
    std::atomic<unsigned> pulls_{0};
    int event_ = -1;
};

// Thrown at a long wait's step once its line is pulled: the transport drops the exchange under way
// on the way out, as for a cancellation, and the wait that set the line ends.
struct WaitStopped {};
