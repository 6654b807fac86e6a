/*
 * Drives whole request and reply exchanges between the client and an emulated card over real
 * sockets. The fixture's open() starts the card and connects three nodes, whose indices 0, 1 and 2
 * stand for slots 3, 5 and 7. Tests then shape the card's behaviour with hooks, injected faults or
 * held replies, and check both what the client returns and what the card logged. Several tests end
 * with an identify of another node, since that succeeds only if the refused or oversized reply
 * before it left the shared stream at a frame boundary.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>

#include "emulator/TarloPayload.h"
#include "link/tarlo/TarloEmulatorSupport.h"
#include "link/tarlo/TarloTransport.h"

namespace {

using emulator::TarloEmulator;
using emulator::TarloFault;
using emulator::TarloPayload;
using emulator::TarloPayloadReader;
using emulator::TarloReply;
using emulator::TarloRequest;

// One emulated card frame with slots 3, 5 and 7 on one connection.
class TarloEmulatorTest : public ::testing::Test {
protected:
    // Must run before client() or card is used. Slot 7 gets no identify setting, which leaves it
    // answering class 0.
    void open(const char* address, int flags = 0) {
        card = std::make_unique<TarloEmulator>(address);
        ASSERT_TRUE(card->start());
        card->setIdentify(3, 0, 1);
        card->setIdentify(5, 0, 1);
        std::string a = address;
        nodes = std::make_unique<TarloNodes>(std::vector<std::string>{a + " 3", a + " 5", a + " 7"});
        ASSERT_EQ(nodes->create(flags), 0);
        ASSERT_EQ(nodes->ok.size(), 3u);
        // Replies cross a real socket, so receives need time to wait; the client exists only after
        // create(), hence the order.
        nodes->client->budget = {2, 0};
    }
    TarloClient* client() { return nodes->client; }

    // Members are destroyed in reverse order, so the client closes before its card goes away.
    std::unique_ptr<TarloEmulator> card;
    std::unique_ptr<TarloNodes> nodes;
};

TEST_F(TarloEmulatorTest, SlotsShareOneConnectionAndAnswerInTurn) {
    open("127.0.6.30");
    // Three commands go out before the first reply is read, so the replies must come back in the
    // order of the requests.
    for (int node = 0; node < 3; ++node)
        ASSERT_EQ(tarloSendCommand(client(), node, kIdentify, ""), 0);
    const std::int32_t classes[] = {1, 1, 0};
    for (int node = 0; node < 3; ++node) {
        std::int32_t status = -1, classId = -1;
        // The node argument is written by the call as well as read, so a copy keeps the loop
        // counter out of its reach.
        int n = node;
        ASSERT_EQ(tarloReceiveReply(client(), &n, kIdentifyReply, "%4 %4", &status, &classId), 2);
        EXPECT_EQ(n, node);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(classId, classes[node]);
    }
    EXPECT_EQ(card->connectionsAccepted(), 1);
    EXPECT_EQ(card->protocolErrors(), 0);
    auto log = card->log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].slot, 7);
    EXPECT_EQ(log[2].code, kIdentify);
    EXPECT_TRUE(log[2].payload.empty());
}

TEST_F(TarloEmulatorTest, HookAnswersItsSlotAndCodeWithArrays) {
    open("127.0.6.31");
    // The hook sends the request's first word back as the status and its array as an array, so one
    // round trip checks both directions of packing.
    card->setHook(5, 6, [](const TarloRequest& r) {
        TarloPayloadReader in(r.payload);
        std::uint32_t slot = in.u32();
        auto name = in.bytesArray();
        return TarloReply{TarloPayload()
                              .i32(static_cast<std::int32_t>(slot))
                              .raw(TarloPayload().bytesArray(std::string(name.begin(), name.end()))),
                          true, false};
    });
    std::uint32_t slot = 105;
    const char name[] = "module.xml";
    void* namePointer = const_cast<char*>(name);
    // The size includes the terminating zero: 10 characters plus 1 give 11. That zero travels with
    // the array and lets the echo be compared as a string below.
    std::int32_t nameCount = sizeof name;
    // An array counts as two items, its count and its elements, so with the scalar the result is
    // 3.
    ASSERT_EQ(tarloSendCommand(client(), 1, 6, "%4 %a1", &slot, &nameCount, &namePointer), 3);
    std::int32_t status = 0;
    std::int32_t count = 0;
    // A null array with count 0 makes the receive allocate the memory, which the test must give
    // back with tarloFreeArray.
    void* echo = nullptr;
    int node = 1;
    ASSERT_EQ(tarloReceiveReply(client(), &node, ~6u, "%4 %a1", &status, &count, &echo), 3);
    EXPECT_EQ(status, 105);
    ASSERT_EQ(count, 11);
    EXPECT_STREQ(static_cast<char*>(echo), "module.xml");
    tarloFreeArray(echo);
    // the same code at another slot has no hook
    ASSERT_EQ(tarloSendCommand(client(), 0, 6, "%4 %a1", &slot, &nameCount, &namePointer), 3);
    node = 0;
    ASSERT_EQ(tarloReceiveReply(client(), &node, ~6u, "%4", &status), 1);
    // Hooks are keyed by slot and code together; slot 3 has none for code 6 and answers status -1.
    EXPECT_EQ(status, -1);
    // 19 bytes: 4 for the scalar, 4 for the array's count and 11 for its characters.
    EXPECT_EQ(card->log()[0].payload.size(), 4u + 4u + 11u);
}

// `expected` is a negative status when the reply must be refused, or the identify's item count of
// 2 when the client must cope with the fault.
struct FaultCase {
    const char* name;
    TarloFault fault;
    int flags;
    int expected;
};

class TarloFaultEmulatorTest : public TarloEmulatorTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(TarloFaultEmulatorTest, FaultyReplyIsRefusedWithItsCode) {
    const FaultCase& c = GetParam();
    static int address = 40;
    open(("127.0.6." + std::to_string(address++)).c_str(), c.flags);
    // The fault spoils one exchange: where the client copes with it, the second identify below
    // must be answered as usual.
    card->injectFault(c.fault);
    std::int32_t status = -1, classId = -1;
    EXPECT_EQ(identifyNode(client(), 0, status, classId), c.expected) << c.name;
    if (c.expected >= 0) {
        EXPECT_EQ(classId, 1);
        // the stream is still in step: the next command is answered normally
        EXPECT_EQ(identifyNode(client(), 1, status, classId), 2);
    }
}

// Surplus data is tolerated without a flag. A foreign code or slot appears twice, because
// TARLO_FLAG_SKIP_UNMATCHED decides between refusing such a reply and reading on to the awaited
// one.
INSTANTIATE_TEST_SUITE_P(
    Faults, TarloFaultEmulatorTest,
    ::testing::Values(
        FaultCase{"wrong tag", TarloFault::WrongTag, 0, TARLO_BAD_RESPONSE},
        FaultCase{"wrong marker", TarloFault::WrongMarker, 0, TARLO_BAD_FRAME},
        FaultCase{"oversized length", TarloFault::OversizedLength, 0, TARLO_BAD_FRAME},
        FaultCase{"short data", TarloFault::ShortData, 0, TARLO_BAD_FRAME},
        FaultCase{"long data", TarloFault::LongData, 0, 2},
        FaultCase{"closed", TarloFault::CloseConnection, 0, TARLO_CONNECTION_LOST},
        FaultCase{"unrelated code", TarloFault::UnrelatedCodeFirst, 0, TARLO_UNEXPECTED_RESPONSE},
        FaultCase{"unrelated code skipped", TarloFault::UnrelatedCodeFirst, TARLO_FLAG_SKIP_UNMATCHED, 2},
        FaultCase{"other slot", TarloFault::OtherSlotFirst, 0, TARLO_UNEXPECTED_RESPONSE},
        FaultCase{"other slot skipped", TarloFault::OtherSlotFirst, TARLO_FLAG_SKIP_UNMATCHED, 2}),
    [](const auto& info) {
        // Test names may not contain spaces, so "wrong tag" becomes "wrong_tag".
        std::string n = info.param.name;
        for (auto& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(TarloEmulatorTest, ArrayCountAboveCapacityKeepsTheStreamInStep) {
    open("127.0.6.32");
    card->setHook(3, 7, [](const TarloRequest&) {
        return TarloReply{TarloPayload().i32(0).array(9000, std::vector<std::uint64_t>(9000, 0x41), 1), true,
                          false};
    });
    std::int32_t want = 8192;
    ASSERT_EQ(tarloSendCommand(client(), 0, 7, "%4", &want), 1);
    std::vector<char> block(8192);
    void* blockPointer = block.data();
    // Goes in as the capacity of the block and comes out as the count the card sent, here 9000, so
    // the caller learns how much room was needed.
    std::int32_t count = 8192;
    std::int32_t status = -1;
    int node = 0;
    EXPECT_EQ(tarloReceiveReply(client(), &node, ~7u, "%4 %a1", &status, &count, &blockPointer),
              TARLO_ARRAY_TOO_LONG);
    EXPECT_EQ(count, 9000);
    std::int32_t classId = 0;
    // The 9000 refused bytes must have been consumed, or this identify would read array data as a
    // frame header.
    EXPECT_EQ(identifyNode(client(), 1, status, classId), 2);
    EXPECT_EQ(classId, 1);
}

TEST_F(TarloEmulatorTest, LargeBlocksArriveWhole) {
    open("127.0.6.33");
    std::vector<std::uint64_t> content(20000);
    // A period of 251 doesn't divide the usual power-of-two chunk sizes, so a misplaced chunk
    // shows: byte 4096 holds 80, not 0 again.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = i % 251;
    // Captures `content` by reference, so the vector must live until the reply has been built.
    card->setHook(3, 7, [&](const TarloRequest&) {
        return TarloReply{TarloPayload().i32(0).array(20000, content, 1), true, false};
    });
    std::int32_t want = 20000;
    ASSERT_EQ(tarloSendCommand(client(), 0, 7, "%4", &want), 1);
    std::vector<std::uint8_t> block(20000);
    void* blockPointer = block.data();
    std::int32_t count = 20000;
    std::int32_t status = -1;
    int node = 0;
    ASSERT_EQ(tarloReceiveReply(client(), &node, ~7u, "%4 %a1", &status, &count, &blockPointer), 3);
    ASSERT_EQ(count, 20000);
    for (std::size_t i = 0; i < block.size(); ++i)
        ASSERT_EQ(block[i], i % 251) << i;
}

TEST_F(TarloEmulatorTest, PeerCloseIsReportedOnTheNextReceive) {
    open("127.0.6.34");
    std::int32_t status, classId;
    // A first successful identify shows that the connection worked, so the loss reported
    // afterwards stems from stop().
    ASSERT_EQ(identifyNode(client(), 0, status, classId), 2);
    card->stop();
    EXPECT_EQ(identifyNode(client(), 0, status, classId), TARLO_CONNECTION_LOST);
}

// The (slot, code) of every request the emulator has taken up, in order.
std::vector<std::pair<int, std::uint32_t>> taken(const TarloEmulator& card) {
    std::vector<std::pair<int, std::uint32_t>> out;
    for (const auto& r : card.log())
        out.emplace_back(r.slot, r.code);
    return out;
}

// Slot 3 answers code 9 with a held reply: status 7 once `released` is set, 8 when `holdFor` is over.
void holdCode9(TarloEmulator& card, std::chrono::milliseconds holdFor, const std::atomic<bool>& released) {
    // The flag is captured by reference, so a test can release the reply after the request was
    // taken up; the hold time is copied.
    card.setHook(3, 9, [holdFor, &released](const TarloRequest&) {
        // The deadline counts from the moment the hook runs. The inner function is asked for the
        // reply, and nullopt keeps it held; `released` is tested first, so status 7 wins when both
        // conditions are met.
        return TarloReply::held(std::chrono::steady_clock::now() + holdFor,
                                [&released](bool due) -> std::optional<TarloReply> {
                                    if (released) return TarloReply::status(7);
                                    if (due) return TarloReply::status(8);
                                    return std::nullopt;
                                });
    });
}

// Sends code 9 to node 0 and an identify to node 1 behind it.
void sendHeldThenIdentify(TarloClient* client) {
    ASSERT_EQ(tarloSendCommand(client, 0, 9, ""), 0);
    ASSERT_EQ(tarloSendCommand(client, 1, kIdentify, ""), 0);
}

// Receives both replies in that order: the held reply's status, or the failure.
std::int32_t receiveHeldThenIdentify(TarloClient* client) {
    // Failures come back negative, including -1 for a wrong item count or class, so they can't be
    // mistaken for the statuses 7 and 8.
    std::int32_t status = -1, identifyStatus = -1, classId = -1;
    int node = 0;
    if (const int rc = tarloReceiveReply(client, &node, ~9u, "%4", &status); rc != 1) return rc < 0 ? rc : -1;
    node = 1;
    const int rc = tarloReceiveReply(client, &node, kIdentifyReply, "%4 %4", &identifyStatus, &classId);
    if (rc != 2 || classId != 1) return rc < 0 ? rc : -1;
    return status;
}

// A held reply keeps back the later requests of its connection, not those of another one.
TEST_F(TarloEmulatorTest, HeldReplyHoldsOnlyItsConnection) {
    open("127.0.6.35");
    std::atomic<bool> released{false};
    // 30 seconds is far beyond the client's budget of 2, so setting `released` is what must free
    // the reply in time.
    holdCode9(*card, std::chrono::seconds(30), released);
    sendHeldThenIdentify(client());
    // Pushes both commands out now, so that they are ahead of the second connection's request.
    ASSERT_GE(tarloFlush(client()), 0);

    // A second connection, whose request the emulator reads after the first connection's two.
    TarloNodes other({"127.0.6.35 7"});
    ASSERT_EQ(other.create(), 0);
    other.client->budget = {2, 0};
    std::int32_t status = -1, classId = -1;
    ASSERT_EQ(identifyNode(other.client, 0, status, classId), 2)
        << "served while the other connection is held";
    EXPECT_EQ(card->connectionsAccepted(), 2);
    using Taken = std::vector<std::pair<int, std::uint32_t>>;
    // A request is logged when it is taken up, not when it arrives, so the identify for slot 5
    // must still be absent here.
    EXPECT_EQ(taken(*card), (Taken{{3, 9}, {7, kIdentify}})) << "the identify behind the held reply waits";

    released = true;
    EXPECT_EQ(receiveHeldThenIdentify(client()), 7);
    // The waiting identify is taken up last, after the other connection's request, though it was
    // sent before it.
    EXPECT_EQ(taken(*card), (Taken{{3, 9}, {7, kIdentify}, {5, kIdentify}}));
    EXPECT_EQ(card->protocolErrors(), 0);
}

// Its time come, a held reply goes out as the hook gives it then, and so do the replies behind it.
TEST_F(TarloEmulatorTest, HeldReplyGoesOutWhenDue) {
    open("127.0.6.36");
    const std::atomic<bool> never{false};
    // The flag stays false, so the reply can leave only by its deadline, with status 8, well
    // within the client's budget.
    holdCode9(*card, std::chrono::milliseconds(50), never);
    sendHeldThenIdentify(client());
    EXPECT_EQ(receiveHeldThenIdentify(client()), 8);
}

} // namespace
