// The tree's recursive lock: holds counted per thread, other threads kept out until the last
// release, no lost update under contention, and a lock taken while the process ran one thread that
// a thread started afterwards must still wait for.
#include <gtest/gtest.h>

#include <sys/single_threaded.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "framework/tree/TreeLock.h"
#include "support/BoundedThreads.h"
#include "support/FreshProcess.h"

using framework::TreeLock;

namespace {

constexpr auto kDeadline = std::chrono::seconds(60);

bool takenElsewhere(TreeLock& lock) {
    bool taken = false;
    std::thread other([&] {
        taken = lock.try_lock();
        if (taken) lock.unlock();
    });
    other.join();
    return taken;
}

TEST(TreeLockTest, HoldsAreCountedAndKeepOtherThreadsOutUntilTheLast) {
    TreeLock lock;
    lock.lock();
    EXPECT_TRUE(lock.try_lock()) << "the holder takes it again";
    lock.lock();
    lock.unlock();
    lock.unlock();
    EXPECT_FALSE(takenElsewhere(lock)) << "one hold is left";
    lock.unlock();
    EXPECT_TRUE(takenElsewhere(lock));
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

TEST(TreeLockTest, ContendingThreadsLoseNoUpdateAndAllFinish) {
    TreeLock lock;
    long counter = 0; // plain on purpose: only the lock keeps it whole
    constexpr int kThreads = 6, kRounds = 20000;
    testsupport::BoundedThreads threads;
    for (int t = 0; t < kThreads; ++t)
        threads.start([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard outer(lock);
                std::lock_guard inner(lock); // a class body re-entering for its product body
                ++counter;
            }
        });
    ASSERT_TRUE(threads.joinWithin(kDeadline)) << "a waiter was never woken";
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

// Runs in a process of its own, started by the test below, so that it begins with one thread.
TEST(TreeLockAloneChild, ALockTakenAloneHoldsAgainstALaterThread) {
    ZELTO_ONLY_IN_FRESH_PROCESS();
    ASSERT_TRUE(__libc_single_threaded) << "the process must begin with one thread";
    TreeLock lock;
    lock.lock();
    lock.lock();
    std::atomic<bool> tried{false}, triedFailed{false}, entered{false};
    std::thread later([&] {
        triedFailed = !lock.try_lock();
        tried = true;
        lock.lock();
        entered = true;
        lock.unlock();
    });
    while (!tried)
        std::this_thread::yield();
    EXPECT_TRUE(triedFailed.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load()) << "one hold is left";
    lock.unlock();
    later.join();
    EXPECT_TRUE(entered.load());
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

TEST(TreeLockTest, ALockTakenWhileTheProcessRanOneThreadStillExcludesALaterThread) {
    const testsupport::FreshOutcome child = testsupport::runInFreshProcess("TreeLockAloneChild.*", kDeadline);
    ASSERT_FALSE(child.hung) << "the child process hung";
    EXPECT_TRUE(child.passed()) << "the child's test failed";
}

} // namespace
