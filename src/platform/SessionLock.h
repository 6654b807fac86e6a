#pragma once
// The re-entrant lock of one IVI session. It is our own (owner and depth) so that an unlock by a
// thread that does not hold it is refused, not undefined, and it ends with the session: once
// disposed, no thread takes it any more, and waiters wake to find the session gone. Every C call
// takes it, so the roads of a thread that already holds it, of a free lock while the process runs
// a single thread, and of giving it back stay inline; taking a free lock and giving it back with
// other threads about costs one compare-exchange each.
//
// Contended, it behaves as a well-kept mutex: a running thread may take a free lock even while
// others sleep for it (handing it to a sleeper would leave it idle until that sleeper runs, and the
// calls would convoy), a thread that finds it held spins briefly before it queues, and a sleeper
// is woken to try again when the lock comes free. Only a sleeper that has waited longer than a
// short bound is handed the lock directly, so no thread waits long behind back-to-back callers.
// Sleepers queue in their order of arrival. A thread that ends gives its holds back; once the
// process exits, no thread but the exiting one takes the lock, and a waiting thread that is
// cancelled leaves the queue as it unwinds. A child of fork() leaves the locks of its parent, whose
// other threads did not come with it, to the parent, and keeps these rules for the locks it makes.
#include <sys/single_threaded.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "ZeltoSwitch.h"

namespace ivi {

namespace detail {
// A number of its own for every thread the process ever runs, never 0; given at the thread's first
// use of a session lock, so that a thread started later never passes for one that has ended. The
// thread's holds are given back when it ends, unless it ends by ending the process.
extern thread_local constinit std::uint64_t threadToken;
std::uint64_t newThreadToken();
inline std::uint64_t currentThreadToken() {
    if (threadToken == 0) [[unlikely]]
        threadToken = newThreadToken();
    return threadToken;
}
} // namespace detail

class SessionLock {
public:
    using Clock = std::chrono::steady_clock;
    // How long a sleeper waits before the lock is handed to it rather than taken by whoever runs.
    static constexpr Clock::duration kHandOffAfter = std::chrono::microseconds(1000);

    explicit SessionLock(Clock::duration handOffAfter = kHandOffAfter);
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    // Takes the lock (again, for its owner); false when the session was disposed first.
    [[gnu::always_inline]] bool enter() {
        const std::uint64_t self = detail::currentThreadToken();
        if (ownerOf(owner_.load(std::memory_order_relaxed)) == self) {
            if (disposed_.load(std::memory_order_acquire)) return false;
            ++depth_;
            return true;
        }
        // With one thread in the process nobody else can hold or dispose of the session meanwhile,
        // so the word is taken with plain steps, as the C library's own mutexes are; a thread
        // started later sees them through its creation.
        if (__libc_single_threaded && owner_.load(std::memory_order_relaxed) == kFree) {
            if (disposed_.load(std::memory_order_relaxed)) return false;
            owner_.store(self, std::memory_order_relaxed);
            depth_ = 1;
            return true;
        }
        return enterShared(self);
    }

    // Gives one hold back: 0, 0xBFFA1190 after disposal, 0xBFFA0000 for a thread that holds
    // nothing.
    [[gnu::always_inline]] ViStatus leave() {
        const std::uint64_t self = detail::currentThreadToken();
        if (ownerOf(owner_.load(std::memory_order_relaxed)) != self) return notHeld();
        if (--depth_ != 0) return VI_SUCCESS;
        giveBack(self);
        return VI_SUCCESS;
    }

    // Ends the lock for good: the calling thread's holds go, and every waiter wakes.
    void dispose();
    bool disposed() const { return disposed_.load(std::memory_order_acquire); }
    // Whether a thread holds the lock or sleeps for it (in a child: whether one did at the fork).
    bool inUse() const { return owner_.load(std::memory_order_acquire) != kFree; }

    // Gives back every hold of the thread with this token on every lock (the thread ends).
    static void giveBackAllOf(std::uint64_t token);

    // Lets every waiter that is taking a lock finish doing so (the process exits).
    static void waitForQueues();

    // The threads asleep in the queue, for tests.
    unsigned sleepers();

private:
    // The owner word is the owner's token (kFree while nobody holds the lock), with kQueued set
    // while threads sleep in the queue; a giver that finds kQueued wakes one of them.
    static constexpr std::uint64_t kFree = 0;
    static constexpr std::uint64_t kQueued = std::uint64_t{1} << 63;
    static std::uint64_t ownerOf(std::uint64_t word) { return word & ~kQueued; }

    // A thread asleep in the queue, on its own stack.
    struct Waiter {
        Waiter(std::uint64_t owner, Clock::time_point since) : token(owner), since(since) {}
        std::uint64_t token;
        Clock::time_point since; // when it first queued; a woken waiter that lost keeps its place
        Waiter* next = nullptr;
        bool queued = false;
        bool granted = false; // the lock was handed to it
        bool woken = false;   // taken out of the queue to try again
        std::condition_variable wake;
    };
    class QueueExit;

    // The owner's last hold goes. A compare-exchange from the owner's bare token fails only when
    // sleepers are queued (a sleeper sets kQueued with an atomic step of its own on the same word,
    // so the giver sees it or the sleeper sees the lock free; no wake-up is lost between them).
    [[gnu::always_inline]] void giveBack(std::uint64_t self) {
        if (__libc_single_threaded) {
            owner_.store(kFree, std::memory_order_relaxed); // nobody else can be waiting
            return;
        }
        std::uint64_t held = self;
        if (!owner_.compare_exchange_strong(held, kFree, std::memory_order_release,
                                            std::memory_order_relaxed))
            wakeNext();
    }

    bool enterShared(std::uint64_t self);
    static bool shutOut(std::uint64_t self);
    bool spinToTake(std::uint64_t self);
    bool sleepToTake(std::uint64_t self);
    bool tryTake(std::uint64_t self, std::uint64_t seen, bool othersQueued);
    bool taken(std::uint64_t self);
    bool refuse(std::uint64_t self);
    void wakeNext();
    void releaseQueued();
    void wakeFirst();
    void enqueue(Waiter& me, bool atHead);
    void unqueue(Waiter& me);
    bool othersQueued(const Waiter& me) const;
    ViStatus notHeld() const;

    std::atomic<std::uint64_t> owner_{kFree};
    unsigned depth_ = 0; // written only by the owner
    std::atomic<bool> disposed_{false};
    const Clock::duration handOffAfter_;
    std::mutex sleep_; // guards the queue, the grants and the wake-ups
    Waiter* first_ = nullptr;
    Waiter* last_ = nullptr;
    bool wokenPending_ = false; // a woken waiter has not tried again yet
    Clock::time_point lastHandOff_{};
    // Every live lock is on one list, so that the holds of a thread that ends can be found; a
    // forked child starts a list of its own.
    SessionLock* previousLive_ = nullptr;
    SessionLock* nextLive_ = nullptr;
    std::uint64_t liveGeneration_ = 0;
};

} // namespace ivi
