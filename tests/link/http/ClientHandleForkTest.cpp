// libcurl's global lock is a spin lock of its own that no fork handler takes: a child forked while
// another thread of its parent held it, making a handle, would spin on it for good at its own first
// handle or its exit's clean-up of libcurl. The driver makes its handles under a mutex its fork
// handlers take, so every child makes a handle and ends.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "link/http/ClientHandle.h"
#include "support/FreshProcess.h"

namespace {

// The sanitizers' allocators are not made safe across a fork as the C library's is: a child forked
// while the threads allocate may find their lock held. The case runs in the other builds.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kForkBesideAllocations = false;
#else
constexpr bool kForkBesideAllocations = true;
#endif

TEST(ClientHandleForkTest, ChildrenForkedWhileThreadsMakeHandlesMakeTheirOwn) {
    if (!kForkBesideAllocations) GTEST_SKIP() << "a fork beside allocations under a sanitizer";
    constexpr int kMakers = 3;
    constexpr int kChildren = 200;
    std::atomic<bool> stop{false};
    std::vector<std::thread> makers;
    for (int i = 0; i < kMakers; ++i)
        makers.emplace_back([&stop] {
            while (!stop.load(std::memory_order_relaxed))
                jboe::ClientHandle handle;
        });
    int stuck = 0;
    for (int child = 0; child < kChildren && stuck == 0; ++child) {
        const int status = testsupport::statusOfForkedChild(
            [] {
                jboe::ClientHandle handle;
                return handle.easy ? 0 : 1;
            },
            std::chrono::seconds(2));
        if (status != 0) ++stuck;
    }
    stop = true;
    for (auto& maker : makers)
        maker.join();
    EXPECT_EQ(stuck, 0) << "a child forked while threads made handles did not make its own";
}

} // namespace
