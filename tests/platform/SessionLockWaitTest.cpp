// How threads wait for a session lock another thread holds: they sleep until it is given back (no
// lost wake-up, no polling), a call is not kept out for long by a thread calling back to back, and
// the holds of a thread that ends are given back with it.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>
#include <vector>

#include "platform/IviSession.h"
#include "support/BoundedThreads.h"
#include "support/ThreadCpu.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr ViStatus kInvalid = ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
constexpr ViStatus kNotHeld = ZELTOSWITCH_ERROR_CANNOT_RECOVER;

// The voluntary context switches of the calling thread so far: each sleep that ends is one.
long voluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// A session of the test's own, disposed at the end unless a thread was left blocked on it (then
// it is left alone, so that the failing test still ends).
struct Session {
    Session() { EXPECT_EQ(IviSession_New(&vi), VI_SUCCESS); }
    ~Session() {
        if (vi != VI_NULL) {
            EXPECT_EQ(IviSession_Dispose(vi), VI_SUCCESS);
        }
    }
    // Joins the threads within the limit; on a hang the session is abandoned.
    bool joined(testsupport::BoundedThreads& threads, Clock::duration limit) {
        if (threads.joinWithin(limit)) return true;
        vi = VI_NULL;
        return false;
    }
    ViSession vi = VI_NULL;
};

// Threads take and give back one lock many times over, some of them nested: each hand-off wakes a
// sleeping waiter, and a wake-up lost anywhere leaves a thread asleep for good, which the deadline
// turns into a failure. Nobody is ever inside with someone else.
TEST(SessionLockWait, ManyHandOffsBetweenWaitersLoseNoWakeUp) {
    constexpr int kThreads = 8, kRounds = 1500;
    Session session;
    std::atomic<int> inside{0}, overlaps{0}, failures{0}, done{0};
    testsupport::BoundedThreads users;
    for (int t = 0; t < kThreads; ++t)
        users.start([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const bool nested = (round + t) % 3 == 0;
                if (IviSession_Lock(session.vi, nullptr) != VI_SUCCESS) ++failures;
                if (nested && IviSession_Lock(session.vi, nullptr) != VI_SUCCESS) ++failures;
                if (inside.fetch_add(1) != 0) ++overlaps;
                if (round % 64 == 0) std::this_thread::yield(); // now and then a waiter queues up behind
                inside.fetch_sub(1);
                if (nested && IviSession_Unlock(session.vi, nullptr) != VI_SUCCESS) ++failures;
                if (IviSession_Unlock(session.vi, nullptr) != VI_SUCCESS) ++failures;
            }
            ++done;
        });
    ASSERT_TRUE(session.joined(users, 60s))
        << "a waiter was never woken; " << done.load() << " of " << kThreads << " threads finished";
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(failures.load(), 0);
}

// While one thread holds the lock for 400 ms, the threads waiting for it sleep: each wakes once,
// when its turn comes, and their CPU time together stays far below what a wait that looks again
// every millisecond spends (hundreds of wake-ups per waiter).
TEST(SessionLockWait, WaitersSleepWhileTheLockIsHeld) {
    constexpr int kWaiters = 8;
    Session session;
    ASSERT_EQ(IviSession_Lock(session.vi, nullptr), VI_SUCCESS);
    std::atomic<int> ready{0};
    std::vector<double> cpu(kWaiters, 0);
    std::vector<long> wakeUps(kWaiters, 0);
    std::vector<ViStatus> status(kWaiters, VI_SUCCESS);
    testsupport::BoundedThreads waiters;
    for (int w = 0; w < kWaiters; ++w)
        waiters.start([&, w] {
            ++ready;
            const double cpuStart = threadCpuSeconds();
            const long switchesStart = voluntarySwitches();
            status[w] = IviSession_Lock(session.vi, nullptr);
            wakeUps[w] = voluntarySwitches() - switchesStart;
            cpu[w] = threadCpuSeconds() - cpuStart;
            IviSession_Unlock(session.vi, nullptr);
        });
    while (ready.load() < kWaiters)
        std::this_thread::yield();
    std::this_thread::sleep_for(400ms);
    ASSERT_EQ(IviSession_Unlock(session.vi, nullptr), VI_SUCCESS);
    ASSERT_TRUE(session.joined(waiters, 20s)) << "a waiter was never woken";
    double cpuTotal = 0;
    for (int w = 0; w < kWaiters; ++w) {
        EXPECT_EQ(status[w], VI_SUCCESS);
        EXPECT_LT(wakeUps[w], 20) << "waiter " << w << " woke again and again";
        cpuTotal += cpu[w];
    }
    EXPECT_LT(cpuTotal, 0.010) << "the waiters spent CPU time while the lock was held";
    std::cout << "[ measured ] " << kWaiters << " waiters over 400 ms: " << cpuTotal * 1e3
              << " ms of CPU, most wake-ups " << *std::max_element(wakeUps.begin(), wakeUps.end()) << "\n";
}

// A thread that takes the lock again and again, back to back, does not keep another thread's call
// out: each of that thread's calls gets in soon, not after seconds.
TEST(SessionLockWait, ACallGetsInBetweenBackToBackCalls) {
    constexpr int kCalls = 200;
    Session session;
    std::atomic<bool> stop{false}, running{false};
    testsupport::BoundedThreads threads;
    threads.start([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            IviSession_Lock(session.vi, nullptr);
            running.store(true, std::memory_order_relaxed);
            IviSession_Unlock(session.vi, nullptr);
        }
    });
    std::vector<double> waits;
    threads.start([&] {
        while (!running.load())
            std::this_thread::yield();
        for (int call = 0; call < kCalls; ++call) {
            const auto start = Clock::now();
            IviSession_Lock(session.vi, nullptr);
            waits.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            IviSession_Unlock(session.vi, nullptr);
            std::this_thread::sleep_for(100us);
        }
        stop = true;
    });
    const bool ended = session.joined(threads, 20s);
    stop = true;
    ASSERT_TRUE(ended) << "the other thread's calls were kept out";
    std::sort(waits.begin(), waits.end());
    ASSERT_EQ(waits.size(), static_cast<std::size_t>(kCalls));
    std::cout << "[ measured ] wait behind back-to-back calls: median " << waits[kCalls / 2] * 1e6
              << " us, 90% " << waits[kCalls * 9 / 10] * 1e6 << " us, most " << waits.back() * 1e6 << " us\n";
    EXPECT_LT(waits[kCalls / 2], 0.05) << "a call waits for long behind back-to-back calls";
}

// A thread that ends holding the lock, nested, gives back its whole depth as it ends: a thread
// already waiting gets in, later calls do, and the session can still be disposed.
TEST(SessionLockWait, TheHoldsOfAnEndedThreadAreGivenBack) {
    Session session;
    std::atomic<bool> held{false}, waiting{false};
    std::thread holder([&] {
        ViBoolean has = VI_FALSE;
        EXPECT_EQ(IviSession_Lock(session.vi, &has), VI_SUCCESS);
        EXPECT_EQ(IviSession_Lock(session.vi, nullptr), VI_SUCCESS);
        EXPECT_EQ(IviSession_Lock(session.vi, nullptr), VI_SUCCESS);
        held = true;
        while (!waiting.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(20ms); // the waiter is asleep by now
    });
    std::atomic<int> entered{0};
    testsupport::BoundedThreads others;
    others.start([&] {
        while (!held.load())
            std::this_thread::yield();
        waiting = true;
        EXPECT_EQ(IviSession_Lock(session.vi, nullptr), VI_SUCCESS);
        ++entered;
        EXPECT_EQ(IviSession_Unlock(session.vi, nullptr), VI_SUCCESS);
    });
    holder.join();
    others.start([&] {
        EXPECT_EQ(IviSession_Lock(session.vi, nullptr), VI_SUCCESS);
        ++entered;
        EXPECT_EQ(IviSession_Unlock(session.vi, nullptr), VI_SUCCESS);
        EXPECT_EQ(IviSession_Unlock(session.vi, nullptr), kNotHeld) << "only one hold was this thread's";
    });
    ASSERT_TRUE(session.joined(others, 10s)) << "the lock of the ended thread was never given back";
    EXPECT_EQ(entered.load(), 2);
}

// A thread ends holding two sessions' locks, one of which another thread disposed and let go
// meanwhile: the one left is given back, and the one gone is not touched.
TEST(SessionLockWait, AnEndedThreadsHoldOfADisposedSessionGoesQuietly) {
    Session kept;
    ViSession gone = VI_NULL;
    ASSERT_EQ(IviSession_New(&gone), VI_SUCCESS);
    std::atomic<int> step{0};
    std::thread holder([&] {
        EXPECT_EQ(IviSession_Lock(gone, nullptr), VI_SUCCESS);
        EXPECT_EQ(IviSession_Lock(kept.vi, nullptr), VI_SUCCESS);
        EXPECT_EQ(IviSession_Lock(kept.vi, nullptr), VI_SUCCESS);
        step = 1;
        while (step.load() != 2)
            std::this_thread::yield();
        EXPECT_EQ(IviSession_Lock(gone, nullptr), kInvalid);
    });
    while (step.load() != 1)
        std::this_thread::yield();
    EXPECT_EQ(IviSession_Dispose(gone), VI_SUCCESS);
    step = 2;
    holder.join();
    testsupport::BoundedThreads other;
    other.start([&] {
        EXPECT_EQ(IviSession_Lock(kept.vi, nullptr), VI_SUCCESS);
        EXPECT_EQ(IviSession_Unlock(kept.vi, nullptr), VI_SUCCESS);
    });
    ASSERT_TRUE(kept.joined(other, 10s)) << "the lock of the ended thread was never given back";
}

} // namespace
