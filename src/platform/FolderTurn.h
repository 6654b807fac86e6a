#pragma once
// The process's turn at the registry folder's lock file: one thread of the process at a time uses
// the lock file's descriptor (flock() locks belong to the open file description, which the
// process's threads share, so a second thread's lock would change the first one's).
//
// The turn is no mutex but a word holding the id of the process whose thread has it, which a
// waiting thread sleeps on: a forked child finds its parent's id there, left by a thread that did
// not come with the fork, and takes the turn as free. So a fork, whose handlers take the registry
// store's mutex, waits only for the steps under way in this process, never for the turn.
//
// A running thread may take a free turn even while others sleep for it, as under a plain mutex, so
// that back-to-back calls do not convoy behind the wake-up of a sleeper. But the first waiter to
// come while nobody claims the turn claims it with the time it came, and a give-back once that
// time is a short bound past hands the turn to that waiter directly (at most once per bound): a
// thread that gives the turn back and asks again at once keeps it from the claimant for no longer
// than that, whether or not the claimant gets a processor meanwhile.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace registry {

class FolderTurn {
public:
    using Clock = std::chrono::steady_clock;
    // How long a waiter waits before the turn is handed to it rather than taken by whoever runs.
    static constexpr Clock::duration kHandOffAfter = std::chrono::milliseconds(1);

    FolderTurn() = default;
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;

    void take();
    void giveBack();

    // Holds the turn for a scope.
    class Hold {
    public:
        explicit Hold(FolderTurn& turn) : turn_(turn) { turn_.take(); }
        ~Hold() { turn_.giveBack(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        FolderTurn& turn_;
    };

private:
    // Both words hold a process id in their low half. The holder word is 0 while the turn is free,
    // the holding process's id while one of its threads has it, and that id with a claimant's
    // number in the high half while the turn is handed to that claimant and not yet taken. The
    // claim word names the one waiter that claims the turn (0: none), and claimSince_ the time it
    // came (0 until it is written). A word of another process's id was left by a parent's thread
    // that did not come with a fork: it counts as free.
    std::atomic<std::uint64_t> holder_{0};
    std::atomic<std::uint64_t> claim_{0};
    std::atomic<std::int64_t> claimSince_{0};
    Clock::time_point lastHandOff_{}; // written only in a turn
};

} // namespace registry
