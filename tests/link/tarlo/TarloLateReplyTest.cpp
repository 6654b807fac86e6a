// A card that answers after the driver stopped waiting: its late reply must be dropped, never taken
// as the answer to a later request, so that every later answer stays with its own request.
#include <gtest/gtest.h>

#include "link/tarlo/TarloPeer.h"

namespace {

using tarlo_wire::kIdentifyCommand;

constexpr std::uint32_t kOther = 0x1002B;

// An identify-shaped reply "%4 %4" (status 0, then the value) with its header at frame `index`.
Bytes answer(int slot, int index, std::uint32_t code, std::uint32_t value) {
    return reply(slot, index, code, be32(0) + be32(value));
}

struct LateReply {
    const char* name;
    std::uint32_t firstCommand;
    Bytes beforeTimeOut; // what of the first reply arrived while the driver waited
    Bytes afterTimeOut;  // the rest of it, arriving late
    int frames = 2;      // frames of the late reply, which the card's frame tags count
};

class TarloLateReplyTest : public ::testing::TestWithParam<std::tuple<LateReply, int>> {};

TEST_P(TarloLateReplyTest, LaterRequestsGetTheirOwnAnswers) {
    const auto& [late, flags] = GetParam();
    TarloPeer peer({1}, flags);
    int node = 0;
    std::int32_t status = 0;
    std::int32_t value = 0;
    ASSERT_EQ(tarloSendCommand(peer.client(), 0, late.firstCommand, ""), 0);
    peer.write(late.beforeTimeOut);
    EXPECT_EQ(tarloReceiveReply(peer.client(), &node, ~late.firstCommand, "%4 %4", &status, &value),
              TARLO_TIMEOUT);
    peer.write(late.afterTimeOut);

    // Each later identify is answered with its own number; the late reply (99) answers none.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(tarloSendCommand(peer.client(), 0, kIdentifyCommand, ""), 0);
        peer.write(answer(1, late.frames + 2 * round, kIdentifyReply, 10 + round));
        value = -1;
        EXPECT_EQ(tarloReceiveReply(peer.client(), &node, kIdentifyReply, "%4 %4", &status, &value), 2)
            << late.name << " round " << round;
        EXPECT_EQ(value, 10 + round) << late.name << " round " << round;
    }
}

const Bytes dataFrameStart = Bytes{tarlo_wire::kMarker, 1, 0, 8} + be32(0);

INSTANTIATE_TEST_SUITE_P(
    Replies, TarloLateReplyTest,
    ::testing::Combine(
        ::testing::Values(
            LateReply{"WholeReplyOfTheSameCommand", kIdentifyCommand, {}, answer(1, 0, kIdentifyReply, 99)},
            LateReply{"WholeReplyOfAnotherCommand", kOther, {}, answer(1, 0, ~kOther, 99)},
            LateReply{"ReplyWithoutDataFrame", kIdentifyCommand, {}, replyHeader(1, 0, 0, kIdentifyReply), 1},
            LateReply{"DataFrameAfterItsHeader", kIdentifyCommand, replyHeader(1, 0, 1, kIdentifyReply),
                      frame(1, be32(0) + be32(99))},
            LateReply{"DataFrameCutShort", kIdentifyCommand,
                      replyHeader(1, 0, 1, kIdentifyReply) + dataFrameStart, be32(99)}),
        ::testing::Values(0, TARLO_FLAG_SKIP_UNMATCHED)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Skipping" : "");
    });

TEST(TarloLateReplyOfOtherNodeTest, IsDroppedWhileAnotherNodeIsAwaited) {
    TarloPeer peer({1, 2});
    int node = 0;
    std::int32_t status = 0;
    std::int32_t value = 0;
    ASSERT_EQ(tarloSendCommand(peer.client(), 0, kIdentifyCommand, ""), 0);
    EXPECT_EQ(tarloReceiveReply(peer.client(), &node, kIdentifyReply, "%4 %4", &status, &value),
              TARLO_TIMEOUT);
    ASSERT_EQ(tarloSendCommand(peer.client(), 1, kIdentifyCommand, ""), 0);
    peer.write(answer(1, 0, kIdentifyReply, 99) + answer(2, 2, kIdentifyReply, 20));
    node = 1;
    EXPECT_EQ(tarloReceiveReply(peer.client(), &node, kIdentifyReply, "%4 %4", &status, &value), 2);
    EXPECT_EQ(node, 1);
    EXPECT_EQ(value, 20);
}

} // namespace
