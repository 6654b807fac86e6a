/*
 * Checks how the client reads replies, using hand-written bytes on a socket pair instead of a
 * card. Most tests write the complete stream first and then receive from it, which works with
 * TarloPeer's zero wait budget. The index given to reply() and replyHeader() counts frames, not
 * replies: a header and its data frame take two, a header alone takes one. A wrong index makes the
 * tag wrong, so streams must be numbered without gaps. After a refusal, reading the next reply
 * shows that the stream kept its step.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "link/tarlo/TarloPeer.h"
#include "support/ThreadCpu.h"

namespace {

using tarlo_wire::kIdentifyCommand;

class TarloReceiveTest : public ::testing::Test {
protected:
    // Reads the identify reply "%4 %4" of `node`.
    int identify(TarloPeer& peer, int node, std::int32_t& status, std::int32_t& classId) {
        // -7 is a value no reply in these tests carries, so a test can tell that an output was
        // left unwritten.
        status = classId = -7;
        return tarloReceiveReply(peer.client(), &node, kIdentifyReply, "%4 %4", &status, &classId);
    }
};

TEST_F(TarloReceiveTest, ReadsTheAwaitedReplyOfEachNodeInTurn) {
    TarloPeer peer({3, 5});
    ASSERT_EQ(tarloSendCommand(peer.client(), 0, kIdentifyCommand, ""), 0);
    ASSERT_EQ(tarloSendCommand(peer.client(), 1, kIdentifyCommand, ""), 0);
    // The second header is frame 2, because the first reply used frames 0 and 1.
    peer.write(reply(3, 0, kIdentifyReply, be32(0) + be32(1)) +
               reply(5, 2, kIdentifyReply, be32(0) + be32(-2)));
    std::int32_t status, classId;
    EXPECT_EQ(identify(peer, 0, status, classId), 2);
    EXPECT_EQ(classId, 1);
    EXPECT_EQ(identify(peer, 1, status, classId), 2);
    EXPECT_EQ(classId, -2);
    // Two commands without arguments, 16 bytes each.
    EXPECT_EQ(peer.sent().size(), 32u);
}

TEST_F(TarloReceiveTest, AnyNodeReportsWhichNodeAnswered) {
    TarloPeer peer({3, 5});
    // the second wait finds the connection that served the first one again
    for (int expected : {1, 0}) {
        // Slot 5 answers first with frame 0, then slot 3 with frame 2. The node goes in as -1,
        // meaning any node, and comes out as the index of the one that answered.
        peer.write(reply(expected == 1 ? 5 : 3, expected == 1 ? 0 : 2, kIdentifyReply, be32(0) + be32(1)));
        int node = -1;
        std::int32_t status = 0, classId = 0;
        EXPECT_EQ(tarloReceiveReply(peer.client(), &node, kIdentifyReply, "%4 %4", &status, &classId), 2);
        EXPECT_EQ(node, expected);
    }
}

TEST_F(TarloReceiveTest, ScalarsOfEverySize) {
    TarloPeer peer({1});
    // 23 bytes packed without padding, 1 + 2 + 4 + 8 + 8, with numbers in big-endian order.
    peer.write(reply(1, 0, 5,
                     Bytes{0xAB, 0x12, 0x34} + be32(0xDEADBEEF) + Bytes{1, 2, 3, 4, 5, 6, 7, 8} +
                         Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    std::uint8_t b = 0;
    std::uint16_t h = 0;
    std::uint32_t w = 0;
    std::uint64_t q = 0;
    std::uint32_t pair[2] = {};
    int node = 0;
    // %8 and %84 read the same eight bytes differently: the first as one 64-bit number, the second
    // as two 32-bit words, each converted by itself. Swapping the pair as a whole would exchange
    // its words.
    EXPECT_EQ(tarloReceiveReply(peer.client(), &node, 5, "%1 %2 %4 %8 %84", &b, &h, &w, &q, pair), 5);
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(h, 0x1234);
    EXPECT_EQ(w, 0xDEADBEEFu);
    EXPECT_EQ(q, 0x0102030405060708u);
    EXPECT_EQ(pair[0], 0x01020304u);
    EXPECT_EQ(pair[1], 0x05060708u);
}

TEST_F(TarloReceiveTest, ReplyWithoutDataFrameHasNoItems) {
    TarloPeer peer({1});
    peer.write(replyHeader(1, 0, 0, kIdentifyReply));
    std::int32_t status, classId;
    EXPECT_EQ(identify(peer, 0, status, classId), 0);
    // A reply without data is a success with no items, so callers must check the count before
    // using the outputs.
    EXPECT_EQ(status, -7);
}

TEST_F(TarloReceiveTest, FirstReplyMustCarryTagZero) {
    TarloPeer peer({1});
    peer.write(reply(1, 1, kIdentifyReply, be32(0) + be32(1)));
    std::int32_t status, classId;
    EXPECT_EQ(identify(peer, 0, status, classId), TARLO_BAD_RESPONSE);
}

TEST_F(TarloReceiveTest, MalformedFrameHeadersAreRefused) {
    // The two headers differ in their marker byte, and the second announces 0x8008, that is 32776,
    // bytes. Each gets a fresh peer, so the first failure can't influence the second.
    for (Bytes bad : {Bytes{0xB7, 1, 0, 8}, Bytes{0xB6, 1, 0x80, 8}}) {
        TarloPeer peer({1});
        peer.write(bad + Bytes(8, 0));
        std::int32_t status, classId;
        EXPECT_EQ(identify(peer, 0, status, classId), TARLO_BAD_FRAME);
    }
}

TEST_F(TarloReceiveTest, ArrayAboveCapacityIsRefusedAndTheStreamStaysInStep) {
    TarloPeer peer({1});
    // The array's count comes first, then its five words.
    Bytes five = be32(5) + be32(1) + be32(2) + be32(3) + be32(4) + be32(5);
    peer.write(reply(1, 0, 7, be32(0) + five) + reply(1, 2, 7, be32(0) + five));
    std::int32_t status = 0;
    std::uint32_t words[4] = {};
    void* array = words;
    std::int32_t count = 4;
    int node = 0;
    EXPECT_EQ(tarloReceiveReply(peer.client(), &node, 7, "%4 %a4", &status, &count, &array),
              TARLO_ARRAY_TOO_LONG);
    // The count reports the 5 that were sent, while the buffer for 4 stays untouched rather than
    // being filled in part.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(words[0], 0u);

    // no capacity and no array: the stack allocates the five words
    count = 0;
    array = nullptr;
    EXPECT_EQ(tarloReceiveReply(peer.client(), &node, 7, "%4 %a4", &status, &count, &array), 3);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(static_cast<std::uint32_t*>(array)[4], 5u);
    tarloFreeArray(array);
}

TEST_F(TarloReceiveTest, CountBeyondTheFrameAllocatesNothing) {
    TarloPeer peer({1});
    // The count claims 0x7FFFFFFF words, but only 4 bytes follow it in the frame. It must be
    // checked against the frame before memory is requested.
    peer.write(reply(1, 0, 7, be32(0) + be32(0x7FFFFFFF) + be32(9)) + reply(1, 2, 7, be32(3)));
    std::int32_t status = 0;
    std::int32_t count = 0;
    void* array = nullptr;
    int node = 0;
    EXPECT_EQ(tarloReceiveReply(peer.client(), &node, 7, "%4 %a4", &status, &count, &array), TARLO_BAD_FRAME);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(tarloReceiveReply(peer.client(), &node, 7, "%4", &status), 1);
    EXPECT_EQ(status, 3);
}

TEST_F(TarloReceiveTest, ShortDataFrameFailsWithoutEatingTheNextFrame) {
    TarloPeer peer({1});
    // The data frame holds 6 bytes where "%4 %4" needs 8. The missing two must not be taken from
    // the next reply's header, which the second identify then reads intact.
    peer.write(reply(1, 0, kIdentifyReply, be32(0) + Bytes{0, 1}) +
               reply(1, 2, kIdentifyReply, be32(0) + be32(1)));
    std::int32_t status, classId;
    EXPECT_EQ(identify(peer, 0, status, classId), TARLO_BAD_FRAME);
    EXPECT_EQ(identify(peer, 0, status, classId), 2);
    EXPECT_EQ(classId, 1);
}

TEST_F(TarloReceiveTest, RestOfALongerDataFrameIsDropped) {
    TarloPeer peer({1});
    // Of the 108 data bytes the format uses 8; the other 100 are discarded before the next header
    // is read.
    peer.write(reply(1, 0, kIdentifyReply, be32(0) + be32(1) + Bytes(100, 0xEE)) +
               reply(1, 2, kIdentifyReply, be32(0) + be32(9)));
    std::int32_t status, classId;
    EXPECT_EQ(identify(peer, 0, status, classId), 2);
    EXPECT_EQ(identify(peer, 0, status, classId), 2);
    EXPECT_EQ(classId, 9);
}

TEST_F(TarloReceiveTest, ExactReplyRefusesALongerDataFrameAndStaysInStep) {
    TarloPeer peer({1});
    // Against "%4" the first reply has 4 bytes too many and the second 1. The third is a header
    // alone at frame 4, which puts the next header at 5 instead of 6.
    peer.write(reply(1, 0, 7, be32(0) + be32(5)) + reply(1, 2, 7, be32(0) + Bytes{1}) +
               replyHeader(1, 4, 0, 7) + reply(1, 5, 7, be32(3)));
    int node = 0;
    std::int32_t status = -7;
    EXPECT_EQ(tarloReceiveExactReply(peer.client(), &node, 7, "%4", &status), TARLO_ARGUMENT_MISMATCH);
    EXPECT_EQ(tarloReceiveExactReply(peer.client(), &node, 7, "%4", &status), TARLO_ARGUMENT_MISMATCH)
        << "even one byte more is another item";
    // Reset so that the check below shows what this reply does, whatever the refused ones wrote.
    status = -7;
    EXPECT_EQ(tarloReceiveExactReply(peer.client(), &node, 7, "%4", &status), 0) << "no data, no items";
    EXPECT_EQ(status, -7);
    EXPECT_EQ(tarloReceiveExactReply(peer.client(), &node, 7, "%4", &status), 1);
    EXPECT_EQ(status, 3);
}

TEST_F(TarloReceiveTest, UnmatchedRepliesAreSkippedOnlyWhenAskedTo) {
    // another code first, then a reply of the other node, then the awaited one
    Bytes stream = reply(1, 0, 0x1234, be32(0)) + reply(2, 2, kIdentifyReply, be32(0) + be32(5)) +
                   reply(9, 4, kIdentifyReply, be32(0) + be32(6)) +
                   reply(1, 6, kIdentifyReply, be32(0) + be32(1));
    {
        TarloPeer peer({1, 2}, TARLO_FLAG_SKIP_UNMATCHED);
        peer.write(stream);
        std::int32_t status, classId;
        // One call passes over three replies to reach the fourth.
        EXPECT_EQ(identify(peer, 0, status, classId), 2);
        EXPECT_EQ(classId, 1);
    }
    {
        TarloPeer peer({1, 2});
        peer.write(stream);
        std::int32_t status, classId;
        // Without the flag each call uses up one unmatched reply and reports it, so three refusals
        // come before the awaited reply.
        EXPECT_EQ(identify(peer, 0, status, classId), TARLO_UNEXPECTED_RESPONSE);
        EXPECT_EQ(identify(peer, 0, status, classId), TARLO_UNEXPECTED_RESPONSE);
        // a slot without a node never counts as an answer, not even to "any node"
        int any = -1;
        EXPECT_EQ(tarloReceiveReply(peer.client(), &any, kIdentifyReply, "%4 %4", &status, &classId),
                  TARLO_UNEXPECTED_RESPONSE);
        // A refused reply leaves the node at -1, so no index is invented for slot 9.
        EXPECT_EQ(any, -1);
        EXPECT_EQ(identify(peer, 0, status, classId), 2);
    }
}

TEST_F(TarloReceiveTest, ClosedPeerAndSilenceAreReported) {
    TarloPeer peer({1});
    std::int32_t status, classId;
    EXPECT_EQ(identify(peer, 0, status, classId), TARLO_TIMEOUT);
    // The header's flag 1 announces a data frame that never comes, so the close strikes in the
    // middle of a reply.
    peer.write(replyHeader(1, 0, 1, kIdentifyReply));
    peer.closeCard();
    EXPECT_EQ(identify(peer, 0, status, classId), TARLO_CONNECTION_LOST);
}

TEST_F(TarloReceiveTest, WaitForABusyCardSleeps) {
    TarloPeer peer({1});
    // Replaces the zero budget, because this reply is written only after the wait has begun.
    peer.client()->budget = {2, 0};
    std::thread card([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        peer.write(reply(1, 0, kIdentifyReply, be32(0) + be32(1)));
    });
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    std::int32_t status, classId;
    EXPECT_EQ(identify(peer, 0, status, classId), 2);
    // Read before the join, so the figure covers the receive alone.
    const double cpuEnd = threadCpuSeconds();
    card.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuEnd - cpuStart;
    // Slightly under 300 ms, since the card's thread starts before the clock is read and part of
    // its sleep may already be over.
    EXPECT_GE(wall, 0.29);
    // For a wait of 0.3 s this allows 0.03 s of processor time, which polling in a loop would
    // exceed.
    EXPECT_LT(cpu, 0.1 * wall) << "the caller's thread spun while the card was busy";
}

TEST_F(TarloReceiveTest, BadHandlesAndIndices) {
    TarloPeer peer({1});
    std::int32_t status = 0;
    // The client has a single node, index 0, so 4 is out of range.
    int node = 4;
    EXPECT_EQ(tarloReceiveReply(nullptr, &node, 1, "%4", &status), TARLO_BAD_HANDLE);
    EXPECT_EQ(tarloReceiveReply(peer.client(), &node, 1, "%4", &status), TARLO_BAD_INDEX);
    // A missing node pointer is reported as a bad index, not as a bad handle.
    EXPECT_EQ(tarloUnpack(peer.client(), nullptr, "%4", &status), TARLO_BAD_INDEX);
}

} // namespace
