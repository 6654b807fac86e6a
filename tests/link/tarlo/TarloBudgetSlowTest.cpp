#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "link/tarlo/TarloPeer.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(TarloBudgetSlowTest, IdleSlicesSpendTheBudget) {
    TarloPeer peer({1});
    std::uint8_t buffer[4];
    TarloBudget budget{1, 500000000};
    auto start = Clock::now();
    EXPECT_EQ(tarloRecv(peer.client()->connections.front().get(), buffer, 4, &budget), 0);
    // six idle slices of 250 ms
    EXPECT_GE(secondsSince(start), 1.45);
    EXPECT_LT(secondsSince(start), 3.0);
    EXPECT_TRUE(tarloBudgetSpent(budget));
}

// A budget shorter than a slice is waited for alone, not rounded up to a slice: a call that gives
// its cards short turns one after the other keeps to its own time.
TEST(TarloBudgetSlowTest, ABudgetShorterThanASliceEndsWithIt) {
    TarloPeer peer({1});
    std::uint8_t buffer[4];
    const auto start = Clock::now();
    for (int turn = 0; turn < 10; ++turn) {
        TarloBudget budget{0, 50000000};
        EXPECT_EQ(tarloRecv(peer.client()->connections.front().get(), buffer, 4, &budget), 0);
        EXPECT_TRUE(tarloBudgetSpent(budget));
    }
    // ten turns of 50 ms, where ten slices would take 2.5 s
    EXPECT_GE(secondsSince(start), 0.45);
    EXPECT_LT(secondsSince(start), 1.5);
}

// Waiting for any connection to become readable keeps to a short budget too, and a spent one only
// looks: a silent card holds such a call for its own time, not for a slice a turn.
TEST(TarloBudgetSlowTest, AWaitForAnyReadableConnectionEndsWithItsBudget) {
    struct Row {
        TarloBudget budget;
        double atLeast;
        double below;
    };
    // ten turns each, where ten slices would take 2.5 s
    for (const Row& row : {Row{{0, 50000000}, 0.45, 1.5}, Row{{0, 0}, 0.0, 0.2}}) {
        TarloPeer peer({1});
        const auto start = Clock::now();
        for (int turn = 0; turn < 10; ++turn) {
            TarloBudget budget = row.budget;
            EXPECT_EQ(tarloWaitReadable(&peer.client()->connections, &budget), nullptr);
            EXPECT_TRUE(tarloBudgetSpent(budget));
        }
        EXPECT_GE(secondsSince(start), row.atLeast) << row.budget.nanoseconds;
        EXPECT_LT(secondsSince(start), row.below) << row.budget.nanoseconds;
    }
}

TEST(TarloBudgetSlowTest, APeerThatKeepsSendingKeepsTheWaitAlive) {
    TarloPeer peer({1});
    // half a second of budget, but a byte every 200 ms for 1.2 s
    std::thread card([&] {
        for (int i = 0; i < 6; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            peer.write({static_cast<std::uint8_t>(i)});
        }
    });
    std::uint8_t buffer[6] = {};
    TarloBudget budget{0, 500000000};
    EXPECT_EQ(tarloRecv(peer.client()->connections.front().get(), buffer, 6, &budget), 6);
    card.join();
    EXPECT_EQ(buffer[5], 5);
}

TEST(TarloBudgetSlowTest, ConnectThatNeverCompletesEndsWithTheBudget) {
    // A listener whose accept queue is full drops further handshakes, so a connect never finishes.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(7117);
    a.sin_addr.s_addr = htonl(0x7F000632); // 127.0.6.50
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(s);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    TarloConnectionList list;
    list.push_back(std::make_unique<TarloConnection>());
    list.back()->host = "127.0.6.50";
    list.back()->port = 7117;
    TarloBudget budget{0, 500000000};
    auto start = Clock::now();
    EXPECT_EQ(tarloConnectAll(&list, &budget), 0);
    EXPECT_EQ(list.back()->status, TARLO_CONNECT_TIMED_OUT);
    EXPECT_FALSE(list.back()->socket.valid());
    EXPECT_LT(secondsSince(start), 2.0);
    for (int s : fillers)
        ::close(s);
    ::close(listener);
}

} // namespace
