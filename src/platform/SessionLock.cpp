#include "platform/SessionLock.h"

#include <pthread.h>

#include "platform/ForkGuard.h"
#include "platform/ThreadCancellation.h"
#include "platform/ThreadEnd.h"
#include "platform/Unload.h"

#include <cstdlib>
#include <thread>
#include <utility>

namespace ivi {

namespace {

constexpr ViStatus kInvalid = ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;

// Calls under a session are short: a holder that runs on another processor often gives the lock
// back within a microsecond, sooner than a sleep and a wake-up would take. The spin is kept short,
// since spinners that pile onto the lock word slow its holder down (a hundred rounds cost a third
// of the calls with four threads); on one processor the holder cannot run while we spin.
constexpr int kSpins = 10;
const bool canSpin = std::thread::hardware_concurrency() > 1;

inline void relaxCpu() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Every live lock the process made, so that a thread that ends can find the locks it holds. Kept
// through the process's exit, since a thread may end while the process runs its static destructors;
// given back at an unload. A child of fork() starts
// a list of its own (see leaveTheParentsLocks); the generation tells the locks of its parent, which
// are on no list of the child, from its own.
struct LiveLocks {
    std::mutex mutex;
    SessionLock* first = nullptr;
    std::uint64_t generation = 0;
    bool listsNothing() {
        std::lock_guard lock(mutex);
        return first == nullptr;
    }
};

LiveLocks& liveLocks() {
    static LiveLocks* const locks = new LiveLocks;
    return *locks;
}

// The token of the thread that ends the process, once it does (0 before): from then on the lock is
// handed to that thread alone, should it wait, and no other sleeper is woken into a driver whose
// statics are being torn down.
std::atomic<std::uint64_t> exitingThread{0};
std::atomic<std::uint64_t> lastToken{0};

std::uint64_t takeToken() {
    return lastToken.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The holds of a thread are given back as the thread ends (returning, pthread_exit, cancelled),
// by the driver's destructor of thread-specific data (platform/ThreadEnd.h), not of a C++
// thread_local: the C library runs those destructors when a thread ends but not when exit() ends
// the process, whereas thread_local destructors also run inside exit(), on the exiting thread,
// before the static objects are destroyed. A hold taken afterwards, by a destructor of the program
// in a later round, is the thread's under a new token and given back at the end of that round.
void threadEnded() {
    if (const std::uint64_t token = std::exchange(detail::threadToken, 0)) SessionLock::giveBackAllOf(token);
}

// In a child of fork() only the forking thread goes on. Any other thread of the parent may have
// held the list's mutex or a queue's mutex at the fork, or have been asleep in a queue: gone with
// the fork, it holds them for good. The child leaves its parent's locks to the parent (it does not
// wait for their queues as it exits, nor gives back holds on them) and starts an empty list under
// a fresh mutex for the locks it makes itself. Nothing is done in the parent: fork costs it nothing
// and takes none of the driver's locks.
void leaveTheParentsLocks() {
    LiveLocks& live = liveLocks();
    pthread_mutex_init(live.mutex.native_handle(), nullptr);
    live.first = nullptr;
    ++live.generation;
}

// As the process exits (or the library is unloaded), on the thread that ends it: from then on
// nothing is handed over but to that thread, and threads that end give nothing back.
void watchTheExit() {
    if (detail::threadToken == 0) detail::threadToken = takeToken();
    exitingThread.store(detail::threadToken, std::memory_order_seq_cst);
    SessionLock::waitForQueues();
    threadend::close();
}

// What the exit step needs is made while the library loads (see platform/ForkGuard.h): the
// process-wide tables first, which also registers the fork handlers that give their mutexes back
// before this one's child handler runs, then the list of locks and the threads' end step.
[[maybe_unused]] const bool exitWatchMadeAtLoad =
    (forking::makeTables(), liveLocks(), threadend::onEnd(threadend::SessionHolds, threadEnded),
     pthread_atfork(nullptr, nullptr, leaveTheParentsLocks), true);
[[maybe_unused]] const bool liveLocksGoAtUnload = unload::deleteAtEnd(&liveLocks());

// The exit step is registered with the first lock, not at load: it then runs before the exit
// handlers the program registered before its first session, and before the driver's statics made
// at load are destroyed. A flag, not a function-local static: a thread that finds the step being
// registered goes on rather than waiting, so a child forked meanwhile waits for nothing.
std::atomic<bool> exitWatched{false};

void watchForExit() {
    if (!exitWatched.load(std::memory_order_acquire) &&
        !exitWatched.exchange(true, std::memory_order_acq_rel))
        std::atexit(watchTheExit);
}

} // namespace

namespace detail {

thread_local constinit std::uint64_t threadToken = 0;

std::uint64_t newThreadToken() {
    threadend::watch(threadend::SessionHolds);
    return takeToken();
}

} // namespace detail

// Takes a waiter out of the queue on every way out of its sleep, the unwinding of a cancelled
// thread included (the wait gives the queue's mutex back to it first). A lock handed to it, or a
// wake-up meant for it, goes on to the next sleeper.
class SessionLock::QueueExit {
public:
    QueueExit(SessionLock& lock, Waiter& me) : lock_(lock), me_(me) {}
    ~QueueExit() {
        if (!armed_) return;
        if (me_.queued) lock_.unqueue(me_);
        if (me_.granted) {
            lock_.releaseQueued();
        } else if (me_.woken) {
            lock_.wokenPending_ = false;
            if (lock_.ownerOf(lock_.owner_.load(std::memory_order_seq_cst)) == kFree) lock_.wakeFirst();
        }
    }
    QueueExit(const QueueExit&) = delete;
    QueueExit& operator=(const QueueExit&) = delete;
    void keep() { armed_ = false; }

private:
    SessionLock& lock_;
    Waiter& me_;
    bool armed_ = true;
};

SessionLock::SessionLock(Clock::duration handOffAfter) : handOffAfter_(handOffAfter) {
    watchForExit();
    LiveLocks& live = liveLocks();
    std::lock_guard lock(live.mutex);
    liveGeneration_ = live.generation;
    nextLive_ = live.first;
    if (nextLive_ != nullptr) nextLive_->previousLive_ = this;
    live.first = this;
}

SessionLock::~SessionLock() {
    LiveLocks& live = liveLocks();
    std::lock_guard lock(live.mutex);
    if (liveGeneration_ != live.generation) return; // made by the parent of this forked process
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
    if (owner_.compare_exchange_strong(seen, self, std::memory_order_seq_cst) || spinToTake(self)) {
        // The exit may have begun as this thread took the word: checked after the take, as the
        // exit handler marks the exit before it looks at the queues, one of the two sees the other.
        if (!shutOut(self)) return taken(self);
        depth_ = 0;
        giveBack(self);
    }
    return sleepToTake(self);
}

// Once the process exits, only the exiting thread takes the lock: any other thread that comes for it
// waits for good, whether it finds it free or waited for it already. Seen by a waiter under the
// queue's mutex, or after its take.
bool SessionLock::shutOut(std::uint64_t self) {
    const std::uint64_t exiting = exitingThread.load(std::memory_order_seq_cst);
    return exiting != 0 && exiting != self;
}

// A free word is taken whether or not sleepers are queued; their mark stays on it.
bool SessionLock::spinToTake(std::uint64_t self) {
    if (!canSpin || shutOut(self)) return false;
    for (int spin = 0; spin < kSpins; ++spin) {
        relaxCpu();
        std::uint64_t seen = owner_.load(std::memory_order_relaxed);
        if (ownerOf(seen) == kFree &&
            owner_.compare_exchange_weak(seen, seen | self, std::memory_order_seq_cst))
            return true;
    }
    return false;
}

// Queue and sleep until the lock comes free (then try again, keeping the place in the queue when
// another thread took it first), is handed over, or the session goes. Marking the word and
// queueing happen under the queue's mutex, which every giver that finds the mark takes before it
// wakes anyone, so the giver finds this sleeper in the queue.
bool SessionLock::sleepToTake(std::uint64_t self) {
    std::unique_lock lock(sleep_);
    Waiter me{self, Clock::now()};
    QueueExit exit(*this, me);
    bool triedBefore = false;
    for (;;) {
        if (me.granted && shutOut(self)) {
            // Handed over just before the process began to exit: passed on as the exit allows.
            me.granted = false;
            releaseQueued();
        }
        if (me.granted) {
            exit.keep();
            lock.unlock();
            return taken(self);
        }
        if (me.woken) {
            me.woken = false;
            wokenPending_ = false;
            triedBefore = true;
        }
        if (disposed_.load(std::memory_order_seq_cst)) return false;
        std::uint64_t seen = owner_.load(std::memory_order_seq_cst);
        if (ownerOf(seen) == kFree && !shutOut(self)) {
            if (!tryTake(self, seen, othersQueued(me))) continue;
            if (me.queued) unqueue(me);
            exit.keep();
            lock.unlock();
            return taken(self);
        }
        if ((seen & kQueued) == 0 &&
            !owner_.compare_exchange_weak(seen, seen | kQueued, std::memory_order_seq_cst))
            continue;
        if (!me.queued) enqueue(me, triedBefore); // a woken sleeper is older than those behind it
        // Nothing is taken yet: the one place where a cancellation of the waiting call acts.
        cancellation::waitInWindow([&] { me.wake.wait(lock); });
    }
}

bool SessionLock::tryTake(std::uint64_t self, std::uint64_t seen, bool othersQueued) {
    return owner_.compare_exchange_strong(seen, self | (othersQueued ? kQueued : kFree),
                                          std::memory_order_seq_cst);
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

void SessionLock::wakeNext() {
    std::lock_guard lock(sleep_);
    releaseQueued();
}

// The owner gives the word back with sleepers marked. A sleeper that has waited past the bound is
// handed the lock, at most once in every such bound: while the lock is handed over it stays idle
// until the sleeper runs, and were every sleeper that waited long handed it in turn, the calls
// would convoy through wake-up after wake-up. Otherwise the word comes free for whoever runs, and
// the first sleeper is woken to try, unless one woken before has not tried yet. A disposed session's lock
// goes to nobody: its sleepers leave on their own, woken by the disposal. Under the queue's mutex.
void SessionLock::releaseQueued() {
    Waiter* next = first_;
    if (next == nullptr || disposed_.load(std::memory_order_seq_cst)) {
        owner_.store(kFree, std::memory_order_seq_cst);
        return;
    }
    if (const std::uint64_t exiting = exitingThread.load(std::memory_order_seq_cst); exiting != 0) {
        while (next != nullptr && next->token != exiting)
            next = next->next;
        if (next == nullptr) {
            owner_.store(kQueued, std::memory_order_seq_cst);
            return;
        }
    } else if (const Clock::time_point now = Clock::now();
               now - next->since < handOffAfter_ || now - lastHandOff_ < handOffAfter_) {
        owner_.store(kQueued, std::memory_order_seq_cst);
        if (!wokenPending_) wakeFirst();
        return;
    } else {
        lastHandOff_ = now;
    }
    unqueue(*next);
    owner_.store(next->token | (first_ != nullptr ? kQueued : kFree), std::memory_order_seq_cst);
    next->granted = true;
    next->wake.notify_one();
}

// The first sleeper leaves the queue to try again. The mark may outlive the queue; a giver that
// finds it with nobody queued simply frees the word.
void SessionLock::wakeFirst() {
    Waiter* next = first_;
    if (next == nullptr) return;
    unqueue(*next);
    next->woken = true;
    wokenPending_ = true;
    next->wake.notify_one();
}

void SessionLock::enqueue(Waiter& me, bool atHead) {
    me.queued = true;
    if (first_ == nullptr) {
        first_ = last_ = &me;
    } else if (atHead) {
        me.next = first_;
        first_ = &me;
    } else {
        last_->next = &me;
        last_ = &me;
    }
}

void SessionLock::unqueue(Waiter& me) {
    Waiter* before = nullptr;
    for (Waiter* w = first_; w != nullptr; before = w, w = w->next) {
        if (w != &me) continue;
        (before != nullptr ? before->next : first_) = w->next;
        if (last_ == w) last_ = before;
        break;
    }
    me.next = nullptr;
    me.queued = false;
}

// A waiter takes the lock under its queue's mutex: once each queue's mutex was passed, every
// waiter that looked at the exit before it was marked has taken the lock, and every later one
// sees the mark.
void SessionLock::waitForQueues() {
    LiveLocks& live = liveLocks();
    std::lock_guard lock(live.mutex);
    for (SessionLock* held = live.first; held != nullptr; held = held->nextLive_)
        std::lock_guard pass(held->sleep_);
}

bool SessionLock::othersQueued(const Waiter& me) const {
    return me.queued ? first_ != &me || me.next != nullptr : first_ != nullptr;
}

unsigned SessionLock::sleepers() {
    std::lock_guard lock(sleep_);
    unsigned count = 0;
    for (const Waiter* w = first_; w != nullptr; w = w->next)
        ++count;
    return count;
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
