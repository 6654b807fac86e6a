#include "platform/SessionLock.h"

namespace ivi {

namespace {

constexpr ViStatus kInvalid = ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;

// Every live lock, so that a thread that ends can find the locks it holds. Never destroyed: a
// thread may end while the process runs its static destructors.
struct LiveLocks {
    std::mutex mutex;
    SessionLock* first = nullptr;
};

LiveLocks& liveLocks() {
    static LiveLocks* const locks = new LiveLocks;
    return *locks;
}

// Made with a thread's token, at its first use of a session lock; its end gives the thread's
// holds back, so that a thread that ended (its work failed, or it forgot to unlock) cannot leave
// a session locked for good.
struct ThreadEnd {
    std::uint64_t token;
    ~ThreadEnd() { SessionLock::giveBackAllOf(token); }
};

} // namespace

namespace detail {

thread_local constinit std::uint64_t threadToken = 0;

std::uint64_t newThreadToken() {
    static std::atomic<std::uint64_t> last{0};
    const std::uint64_t token = last.fetch_add(1, std::memory_order_relaxed) + 1;
    thread_local const ThreadEnd end{token};
    return end.token;
}

} // namespace detail

SessionLock::SessionLock() {
    LiveLocks& live = liveLocks();
    std::lock_guard lock(live.mutex);
    nextLive_ = live.first;
    if (nextLive_ != nullptr) nextLive_->previousLive_ = this;
    live.first = this;
}

SessionLock::~SessionLock() {
    LiveLocks& live = liveLocks();
    std::lock_guard lock(live.mutex);
    if (previousLive_ != nullptr) {
        previousLive_->nextLive_ = nextLive_;
    } else {
        live.first = nextLive_;
    }
    if (nextLive_ != nullptr) nextLive_->previousLive_ = previousLive_;
}

// Under the list's lock no lock on it can be destroyed, whatever its session does meanwhile.
void SessionLock::giveBackAllOf(std::uint64_t token) {
    LiveLocks& live = liveLocks();
    std::lock_guard lock(live.mutex);
    for (SessionLock* held = live.first; held != nullptr; held = held->nextLive_) {
        if (ownerOf(held->owner_.load(std::memory_order_relaxed)) != token) continue;
        held->depth_ = 0;
        held->giveBack(token);
    }
}

bool SessionLock::enterShared(std::uint64_t self) {
    std::uint64_t seen = kFree;
    if (owner_.compare_exchange_strong(seen, self, std::memory_order_seq_cst)) return taken(self);
    return enterContended(self);
}

// Someone holds it: mark the word queued and sleep in the queue until the lock is handed over or
// the session goes. Marking and queueing happen under the queue's mutex, which the giver takes
// before it hands over, so the giver finds this waiter in the queue.
bool SessionLock::enterContended(std::uint64_t self) {
    std::unique_lock lock(sleep_);
    std::uint64_t seen = owner_.load(std::memory_order_relaxed);
    for (;;) {
        if (disposed_.load(std::memory_order_seq_cst)) return false;
        if (seen == kFree) {
            if (owner_.compare_exchange_weak(seen, self, std::memory_order_seq_cst)) {
                lock.unlock();
                return taken(self);
            }
            continue;
        }
        if ((seen & kQueued) != 0 ||
            owner_.compare_exchange_weak(seen, seen | kQueued, std::memory_order_seq_cst))
            break;
    }
    Waiter me{self};
    if (last_ != nullptr) {
        last_->next = &me;
    } else {
        first_ = &me;
    }
    last_ = &me;
    while (!me.granted && !disposed_.load(std::memory_order_seq_cst))
        me.wake.wait(lock);
    if (!me.granted) {
        unqueue(me);
        return false;
    }
    lock.unlock();
    return taken(self);
}

// The word was taken (or handed over); a disposal that came first refuses it.
bool SessionLock::taken(std::uint64_t self) {
    if (disposed_.load(std::memory_order_seq_cst)) return refuse(self);
    depth_ = 1;
    return true;
}

// Gives the word back after the lock was taken from a session disposed meanwhile.
bool SessionLock::refuse(std::uint64_t self) {
    depth_ = 0;
    giveBack(self);
    return false;
}

// The first waiter gets the lock, and the word stays queued while others remain. A disposed
// session's lock is handed to nobody: its waiters leave on their own, woken by the disposal.
void SessionLock::handOff() {
    std::lock_guard lock(sleep_);
    Waiter* next = first_;
    if (next == nullptr || disposed_.load(std::memory_order_seq_cst)) {
        owner_.store(kFree, std::memory_order_seq_cst);
        return;
    }
    first_ = next->next;
    if (first_ == nullptr) last_ = nullptr;
    owner_.store(next->token | (first_ != nullptr ? kQueued : kFree), std::memory_order_seq_cst);
    next->granted = true;
    next->wake.notify_one();
}

// Only a waiter that leaves without the lock (the session went) takes itself out of the queue.
void SessionLock::unqueue(Waiter& me) {
    Waiter* before = nullptr;
    for (Waiter* w = first_; w != nullptr; before = w, w = w->next) {
        if (w != &me) continue;
        (before != nullptr ? before->next : first_) = w->next;
        if (last_ == w) last_ = before;
        return;
    }
}

ViStatus SessionLock::notHeld() const {
    return disposed() ? kInvalid : ZELTOSWITCH_ERROR_CANNOT_RECOVER;
}

void SessionLock::dispose() {
    disposed_.store(true, std::memory_order_seq_cst);
    const std::uint64_t self = detail::currentThreadToken();
    if (ownerOf(owner_.load(std::memory_order_relaxed)) == self) {
        depth_ = 0;
        giveBack(self);
    }
    std::lock_guard lock(sleep_);
    for (Waiter* w = first_; w != nullptr; w = w->next)
        w->wake.notify_one();
}

} // namespace ivi
