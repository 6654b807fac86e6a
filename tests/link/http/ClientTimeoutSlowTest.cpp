/*
 * Checks that a request whose reply the server holds back for 20 seconds ends with libcurl's
 * time-out code after about twelve.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "link/http/ClientEmulatorFixture.h"

class ClientTimeoutSlowTest : public ClientEmulatorFixture {};

TEST_F(ClientTimeoutSlowTest, AReplyThatNeverComesFailsAfterTwelveSeconds) {
    emulator::HttpScript silent;
    silent.delay = std::chrono::seconds(20);
    server.script(target("slot1_2", "v"), silent);
    const auto start = std::chrono::steady_clock::now();
    jboe::Client::Objects results;
    try {
        client.get({path("slot1_2", "v")}, results);
        FAIL() << "no time-out";
    } catch (const jboe::BadTransfer& e) {
        EXPECT_EQ(e.codes(), std::set<int>{CURLE_OPERATION_TIMEDOUT});
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    // The range allows for an early timer and a slow machine, yet stays below the 20-second delay.
    EXPECT_GE(waited, std::chrono::milliseconds(11900));
    EXPECT_LT(waited, std::chrono::seconds(15));
}
