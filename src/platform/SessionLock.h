#pragma once
// The re-entrant lock of one IVI session. It is our own (owner and depth) so that an unlock by a
// thread that does not hold it is refused, not undefined, and it ends with the session: once
// disposed, no thread takes it any more, and waiters wake to find the session gone. Every C call
// takes it, so the roads of a thread that already holds it, of a free lock while the process runs
// a single thread, and of giving it back stay inline; taking a free lock with other threads about
// costs one compare-exchange, and only a lock another thread holds sleeps.
#include <sys/single_threaded.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "ZeltoSwitch.h"

namespace ivi {

namespace detail {
// A number of its own for every thread the process ever runs, never 0; given at the thread's first
// use of a session lock, so that a thread started later never passes for one that has ended.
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
    SessionLock() = default;
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    // Takes the lock (again, for its owner); false when the session was disposed first.
    [[gnu::always_inline]] bool enter() {
        const std::uint64_t self = detail::currentThreadToken();
        if (owner_.load(std::memory_order_relaxed) == self) {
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
        if (owner_.load(std::memory_order_relaxed) != detail::currentThreadToken()) return notHeld();
        if (--depth_ != 0) return VI_SUCCESS;
        owner_.store(kFree, std::memory_order_release);
        wakeWaiters();
        return VI_SUCCESS;
    }

    // Ends the lock for good: the calling thread's holds go, and every waiter wakes.
    void dispose();
    bool disposed() const { return disposed_.load(std::memory_order_acquire); }

private:
    // The owner word of a lock that is free.
    static constexpr std::uint64_t kFree = 0;

    bool enterShared(std::uint64_t self);
    bool enterContended(std::uint64_t self);
    bool refuse();
    ViStatus notHeld() const;
    void wakeWaiters() {
        if (waiters_.load(std::memory_order_relaxed) != 0) wakeAll();
    }
    void wakeAll();

    std::atomic<std::uint64_t> owner_{kFree};
    unsigned depth_ = 0; // written only by the owner
    std::atomic<int> waiters_{0};
    std::atomic<bool> disposed_{false};
    std::mutex sleep_; // the sleep of waiters
    std::condition_variable released_;
};

} // namespace ivi
