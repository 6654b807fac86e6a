#pragma once
// The re-entrant lock of one IVI session. It is our own (owner and depth) so that an unlock by a
// thread that does not hold it is refused, not undefined, and it ends with the session: once
// disposed, no thread takes it any more, and waiters wake to find the session gone. Every C call
// takes it, so the roads of a thread that already holds it, of a free lock while the process runs
// a single thread, and of giving it back stay inline; taking a free lock and giving it back with
// other threads about costs one compare-exchange each, and only a lock another thread holds
// sleeps. Waiters queue in their order of arrival and sleep until the lock is handed to them (or
// the session goes), so a thread calling back to back cannot keep another one out. The holds of a
// thread that ends are given back as it ends.
#include <sys/single_threaded.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "ZeltoSwitch.h"

namespace ivi {

namespace detail {
// A number of its own for every thread the process ever runs, never 0; given at the thread's first
// use of a session lock, so that a thread started later never passes for one that has ended. The
// thread's holds are given back when it ends.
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
    SessionLock();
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

    // Gives back every hold of the thread with this token on every lock (the thread ends).
    static void giveBackAllOf(std::uint64_t token);

private:
    // The owner word is the owner's token, with kQueued set while threads wait for it; it is kFree
    // only while no thread holds the lock and none waits.
    static constexpr std::uint64_t kFree = 0;
    static constexpr std::uint64_t kQueued = std::uint64_t{1} << 63;
    static std::uint64_t ownerOf(std::uint64_t word) { return word & ~kQueued; }

    // A thread asleep in the queue, on its own stack.
    struct Waiter {
        explicit Waiter(std::uint64_t owner) : token(owner) {}
        std::uint64_t token;
        Waiter* next = nullptr;
        bool granted = false; // the lock was handed to it
        std::condition_variable wake;
    };

    // The owner's last hold goes. With waiters queued the word does not come free: the compare-
    // exchange fails on kQueued and the lock is handed to the first of them. A waiter sets kQueued
    // with an atomic step of its own on the same word, so the giver sees it or the waiter sees
    // the lock free; no wake-up is lost between them.
    [[gnu::always_inline]] void giveBack(std::uint64_t self) {
        if (__libc_single_threaded) {
            owner_.store(kFree, std::memory_order_relaxed); // nobody else can be waiting
            return;
        }
        std::uint64_t held = self;
        if (!owner_.compare_exchange_strong(held, kFree, std::memory_order_release,
                                            std::memory_order_relaxed))
            handOff();
    }

    bool enterShared(std::uint64_t self);
    bool enterContended(std::uint64_t self);
    bool taken(std::uint64_t self);
    bool refuse(std::uint64_t self);
    void handOff();
    void unqueue(Waiter& me);
    ViStatus notHeld() const;

    std::atomic<std::uint64_t> owner_{kFree};
    unsigned depth_ = 0; // written only by the owner
    std::atomic<bool> disposed_{false};
    std::mutex sleep_; // guards the queue and the grants
    Waiter* first_ = nullptr;
    Waiter* last_ = nullptr;
    // Every live lock is on one list, so that the holds of a thread that ends can be found.
    SessionLock* previousLive_ = nullptr;
    SessionLock* nextLive_ = nullptr;
};

} // namespace ivi
