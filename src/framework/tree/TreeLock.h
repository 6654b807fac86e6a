#pragma once
// The recursive lock of one driver tree. Every COM call takes it, so both of its roads stay inline
// and take no library call: a thread that already holds it only counts, and a free lock is taken
// with one compare-exchange and given back with one exchange, or with plain stores while the
// process runs a single thread (as the C library's own mutexes do; a thread started later sees
// them through its creation). Only a lock that another thread holds waits, on the lock word itself
// (the standard three-state futex lock: free, held, held with waiters). Meets the standard Lockable
// requirements, so std::lock_guard and std::unique_lock take it.
#include <sys/single_threaded.h>

#include <atomic>

namespace framework {

class TreeLock {
public:
    TreeLock() = default;
    TreeLock(const TreeLock&) = delete;
    TreeLock& operator=(const TreeLock&) = delete;

    [[gnu::always_inline]] void lock() {
        const void* self = currentThread();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        if (!takeAlone()) {
            unsigned expected = kFree;
            if (!state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                                std::memory_order_relaxed))
                waitForLock();
        }
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }
    bool try_lock() {
        const void* self = currentThread();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return true;
        }
        unsigned expected = kFree;
        if (!takeAlone() && !state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                                            std::memory_order_relaxed))
            return false;
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
        return true;
    }
    // Only the holding thread unlocks, once for every lock it took.
    [[gnu::always_inline]] void unlock() {
        if (--depth_ != 0) return;
        owner_.store(nullptr, std::memory_order_relaxed);
        // With one thread left, no thread waits: those that waited have taken and given it back.
        if (__libc_single_threaded) {
            state_.store(kFree, std::memory_order_relaxed);
            return;
        }
        if (state_.exchange(kFree, std::memory_order_release) == kContended) state_.notify_one();
    }

private:
    enum : unsigned { kFree = 0, kHeld = 1, kContended = 2 };

    // The free lock of a process with one thread, taken without an atomic step.
    bool takeAlone() {
        if (!__libc_single_threaded || state_.load(std::memory_order_relaxed) != kFree) return false;
        state_.store(kHeld, std::memory_order_relaxed);
        return true;
    }

    // Marks the lock as waited for and sleeps until a release finds it free.
    void waitForLock() {
        while (state_.exchange(kContended, std::memory_order_acquire) != kFree)
            state_.wait(kContended, std::memory_order_relaxed);
    }

    // The thread's own block: distinct for every live thread and read without a call. Only the
    // thread itself ever stores its own value, so a relaxed load that sees it proves the hold.
    static const void* currentThread() { return __builtin_thread_pointer(); }

    std::atomic<unsigned> state_{kFree};
    std::atomic<const void*> owner_{nullptr};
    unsigned depth_ = 0; // touched only by the holder
};

} // namespace framework
