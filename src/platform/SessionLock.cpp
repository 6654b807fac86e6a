#include "platform/SessionLock.h"

#include <chrono>

namespace ivi {

namespace detail {

thread_local constinit std::uint64_t threadToken = 0;

std::uint64_t newThreadToken() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace detail

namespace {

constexpr ViStatus kInvalid = ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
// How long a waiter sleeps at most before it looks at the lock again.
constexpr std::chrono::milliseconds kRetry{1};

} // namespace

bool SessionLock::enterShared(std::uint64_t self) {
    std::uint64_t seen = kFree;
    if (owner_.compare_exchange_strong(seen, self, std::memory_order_seq_cst)) {
        if (disposed_.load(std::memory_order_seq_cst)) return refuse();
        depth_ = 1;
        return true;
    }
    return enterContended(self);
}

// Someone holds it: sleep until it is given back or the session goes. The giver frees the word with
// a plain store and then looks for waiters to wake, without a fence between (that fence would cost
// every call): in the rare race where it looks too early, the waiter's sleep ends by itself within
// kRetry and it tries again. A disposal sets its flag before it takes the mutex to wake everyone,
// so no waiter misses that.
bool SessionLock::enterContended(std::uint64_t self) {
    if (disposed_.load(std::memory_order_seq_cst)) return false;
    std::unique_lock lock(sleep_);
    waiters_.fetch_add(1, std::memory_order_seq_cst);
    for (;;) {
        if (disposed_.load(std::memory_order_seq_cst)) {
            waiters_.fetch_sub(1, std::memory_order_relaxed);
            return false;
        }
        std::uint64_t seen = kFree;
        if (owner_.compare_exchange_strong(seen, self, std::memory_order_seq_cst)) {
            waiters_.fetch_sub(1, std::memory_order_relaxed);
            if (disposed_.load(std::memory_order_seq_cst)) {
                lock.unlock();
                return refuse();
            }
            depth_ = 1;
            return true;
        }
        released_.wait_for(lock, kRetry);
    }
}

// Gives the word back after the lock was taken from a session disposed meanwhile.
bool SessionLock::refuse() {
    owner_.store(kFree, std::memory_order_seq_cst);
    wakeWaiters();
    return false;
}

ViStatus SessionLock::notHeld() const {
    return disposed() ? kInvalid : ZELTOSWITCH_ERROR_CANNOT_RECOVER;
}

void SessionLock::wakeAll() {
    std::lock_guard lock(sleep_);
    released_.notify_all();
}

void SessionLock::dispose() {
    disposed_.store(true, std::memory_order_seq_cst);
    if (owner_.load(std::memory_order_relaxed) == detail::currentThreadToken()) {
        depth_ = 0;
        owner_.store(kFree, std::memory_order_seq_cst);
    }
    wakeAll();
}

} // namespace ivi
