// Whose turn the session lock gives: a running thread may take a free lock while others sleep for
// it, a sleeper that waited past the bound is handed it, a cancelled sleeper leaves the queue, and
// nobody is handed the lock while the process exits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/IviSession.h"
#include "platform/SessionLock.h"
#include "support/BoundedThreads.h"

namespace {

using namespace std::chrono_literals;
using ivi::SessionLock;

void waitForSleepers(SessionLock& lock, unsigned count) {
    while (lock.sleepers() < count)
        std::this_thread::yield();
}

// Where the holder and the sleeper run. On one processor a sleeper woken by the holder's give-back
// may be run at once in the holder's place, which then takes the lock again only after the sleeper's
// turn: a matter of the scheduler, not of the lock, and on a loaded machine (or under the thread
// sanitizer, which slows the give-back down) the usual case. So the holder runs on a processor of
// its own and the sleeper, at the lowest priority, on another: what the holder meets as it takes the
// lock again is then what the lock did, not whether it was preempted.
class Placement {
public:
    // Whether the process may run on two processors: on one, the holder is preempted by the sleeper
    // its give-back woke, whatever the lock does.
    static bool twoProcessors() {
        cpu_set_t allowed;
        return sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) >= 2;
    }
    Placement() {
        if (sched_getaffinity(0, sizeof before_, &before_) != 0) return;
        int cpus[2];
        int found = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && found < 2; ++cpu)
            if (CPU_ISSET(cpu, &before_)) cpus[found++] = cpu;
        if (found < 2) return;
        holder_ = cpus[0];
        sleeper_ = cpus[1];
        pinTo(holder_);
    }
    ~Placement() {
        if (holder_ >= 0) sched_setaffinity(0, sizeof before_, &before_);
    }
    // On the sleeper's thread.
    void placeSleeper() const {
        if (sleeper_ >= 0) pinTo(sleeper_);
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    }

private:
    static void pinTo(int cpu) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
    }

    cpu_set_t before_{};
    int holder_ = -1;
    int sleeper_ = -1;
};

// A thread that takes the lock and gives it back, noting when it got in.
struct Taker {
    explicit Taker(SessionLock& lock) : lock(lock) {}
    void start(const Placement* placement = nullptr) {
        thread = std::thread([this, placement] {
            if (placement != nullptr) placement->placeSleeper();
            if (lock.enter()) {
                entered = true;
                lock.leave();
            }
        });
    }
    ~Taker() {
        if (thread.joinable()) thread.join();
    }
    SessionLock& lock;
    std::atomic<bool> entered{false};
    std::thread thread;
};

// The holder gives the lock back while a sleeper waits for it and takes it again at once; true when
// the sleeper had its turn first.
bool sleeperWentFirst(SessionLock::Clock::duration handOffAfter) {
    const Placement placement;
    SessionLock lock(handOffAfter);
    EXPECT_TRUE(lock.enter());
    Taker sleeper(lock);
    sleeper.start(&placement);
    waitForSleepers(lock, 1);
    lock.leave();
    EXPECT_TRUE(lock.enter());
    const bool first = sleeper.entered.load();
    lock.leave();
    return first;
}

// A holder that gives the lock back and takes it again at once is not made to wait for a sleeper
// that has waited less than the bound: the lock does not stay idle until the sleeper runs. A lock
// that hands itself to the first sleeper lets the holder in again only after the sleeper's turn.
TEST(SessionLockTurns, ARunningThreadTakesAFreeLockBeforeAFreshSleeper) {
    if (!Placement::twoProcessors())
        GTEST_SKIP() << "needs a second processor for the running thread: on one, the sleeper that the "
                        "give-back wakes runs in the holder's place";
    int aheadOfTheSleeper = 0;
    for (int round = 0; round < 20; ++round)
        if (!sleeperWentFirst(std::chrono::hours(1))) ++aheadOfTheSleeper;
    EXPECT_GT(aheadOfTheSleeper, 0) << "every give-back handed the lock to the sleeper";
}

// Once a sleeper has waited past the bound, the lock is handed to it: the holder taking it again
// waits for the sleeper's turn.
TEST(SessionLockTurns, ASleeperPastTheBoundIsHandedTheLock) {
    for (int round = 0; round < 20; ++round)
        EXPECT_TRUE(sleeperWentFirst(std::chrono::nanoseconds(0))) << "round " << round;
}

// A thread waiting for a session is at a cancellation point. Cancelled, it unwinds out of the wait
// and leaves the queue: the lock is then handed to a live thread, not to the cancelled one, and
// every later caller gets in. Cancelling before and after the holder's give-back, with a lock that
// hands over at once, also reaches the sleeper that was handed the lock as it was cancelled.
struct CancelCase {
    const char* name;
    SessionLock::Clock::duration handOffAfter;
    bool cancelAfterGiveBack;
};

class SessionLockCancel : public ::testing::TestWithParam<CancelCase> {};

void* enterAndLeave(void* arg) {
    auto& lock = *static_cast<SessionLock*>(arg);
    if (lock.enter()) lock.leave();
    return nullptr;
}

TEST_P(SessionLockCancel, ACancelledSleeperLeavesTheQueue) {
    const CancelCase& c = GetParam();
    for (int round = 0; round < 20; ++round) {
        SessionLock lock(c.handOffAfter);
        ASSERT_TRUE(lock.enter());
        pthread_t sleeper{};
        ASSERT_EQ(pthread_create(&sleeper, nullptr, enterAndLeave, &lock), 0);
        waitForSleepers(lock, 1);
        if (c.cancelAfterGiveBack) {
            lock.leave();
            pthread_cancel(sleeper);
        } else {
            pthread_cancel(sleeper);
        }
        void* result = nullptr;
        ASSERT_EQ(pthread_join(sleeper, &result), 0);
        if (!c.cancelAfterGiveBack) {
            EXPECT_EQ(result, PTHREAD_CANCELED);
            EXPECT_EQ(lock.sleepers(), 0u) << "the cancelled thread is still queued";
            lock.leave();
        }
        testsupport::BoundedThreads later;
        for (int t = 0; t < 3; ++t)
            later.start([&] {
                EXPECT_TRUE(lock.enter());
                lock.leave();
            });
        ASSERT_TRUE(later.joinWithin(10s)) << "the lock went to the cancelled thread, round " << round;
        EXPECT_TRUE(lock.enter()) << "the lock is free again";
        lock.leave();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionLockCancel,
                         ::testing::Values(CancelCase{"WhileAsleep", SessionLock::kHandOffAfter, false},
                                           CancelCase{"AsTheLockComesFree", SessionLock::kHandOffAfter, true},
                                           CancelCase{"AsTheLockIsHandedOver", std::chrono::nanoseconds(0),
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The process ends while threads hold and wait for a session. A thread handed the lock during
// exit() would run on in a process tearing down its statics; here it says so and ends the process
// with 3. An exit handler that takes its time (registered first, so it runs last) leaves such a
// thread all the time it needs. The process ends with its own status, and no waiter gets in.
constexpr int kWokenDuringExit = 3;

void* waitForTheSession(void* arg) {
    const ViSession vi = static_cast<ViSession>(reinterpret_cast<std::uintptr_t>(arg));
    if (IviSession_Lock(vi, nullptr) == VI_SUCCESS) {
        static const char text[] = "a waiter got the session during exit\n";
        (void)!write(2, text, sizeof text - 1);
        _exit(kWokenDuringExit);
    }
    return nullptr;
}

void slowExitHandler() {
    std::this_thread::sleep_for(200ms);
}

// Opens a session held by the caller, with waiters behind it.
ViSession heldSessionWithWaiters(int waiters) {
    std::atexit(slowExitHandler);
    ViSession vi = VI_NULL;
    IviSession_New(&vi);
    IviSession_Lock(vi, nullptr);
    for (int w = 0; w < waiters; ++w) {
        pthread_t waiter{};
        pthread_create(&waiter, nullptr, waitForTheSession,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(vi)));
        pthread_detach(waiter);
    }
    std::this_thread::sleep_for(50ms); // every waiter is asleep by now
    return vi;
}

TEST(SessionLockExitDeathTest, TheHoldingMainThreadExitsWithItsOwnStatus) {
    EXPECT_EXIT(
        {
            heldSessionWithWaiters(4);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("during exit")));
}

TEST(SessionLockExitDeathTest, AHoldingWorkerThatExitsEndsTheProcessWithItsStatus) {
    EXPECT_EXIT(
        {
            std::thread worker([] {
                heldSessionWithWaiters(4);
                std::exit(1);
            });
            worker.join();
            std::this_thread::sleep_for(10s); // the worker's exit ends the process first
        },
        ::testing::ExitedWithCode(1), ::testing::Not(::testing::HasSubstr("during exit")));
}

// A thread that ends while the process goes on still gives its holds back, pthread_exit included.
TEST(SessionLockTurns, AThreadEndingByPthreadExitGivesItsHoldsBack) {
    ViSession vi = VI_NULL;
    ASSERT_EQ(IviSession_New(&vi), VI_SUCCESS);
    pthread_t holder{};
    ASSERT_EQ(pthread_create(
                  &holder, nullptr,
                  [](void* arg) -> void* {
                      const auto session = static_cast<ViSession>(reinterpret_cast<std::uintptr_t>(arg));
                      IviSession_Lock(session, nullptr);
                      IviSession_Lock(session, nullptr);
                      pthread_exit(nullptr);
                  },
                  reinterpret_cast<void*>(static_cast<std::uintptr_t>(vi))),
              0);
    ASSERT_EQ(pthread_join(holder, nullptr), 0);
    testsupport::BoundedThreads other;
    other.start([&] {
        EXPECT_EQ(IviSession_Lock(vi, nullptr), VI_SUCCESS);
        EXPECT_EQ(IviSession_Unlock(vi, nullptr), VI_SUCCESS);
    });
    ASSERT_TRUE(other.joinWithin(10s)) << "the holds of the ended thread were kept";
    EXPECT_EQ(IviSession_Dispose(vi), VI_SUCCESS);
}

} // namespace
