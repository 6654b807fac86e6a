/*
 * Sends commands through a TarloPeer and compares what arrives at its other end byte for byte. A
 * command travels as two frames: a header frame of 12 bytes that carries the tag and the command
 * code, then a data frame of 4 bytes plus the items the format string describes. peer.sent()
 * yields only what arrived since the previous call, so one test can look at several commands in
 * turn. The remaining tests cover refused arguments, the payload limit, a lost connection and a
 * simulated client.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "link/tarlo/TarloPeer.h"

namespace {

constexpr std::uint32_t kIdentify = 0x7FFF0003;

// The header frame is B6, the slot, a two-byte length of 8, the tag, 00 01 and the code. The data
// frame follows even though the format is empty: B6, the slot and a length of 0. The tag of a
// connection's first request is the constant itself.
TEST(TarloSendTest, IdentifyToSlot3IsSixteenBytes) {
    TarloPeer peer({3});
    EXPECT_EQ(tarloSendCommand(peer.client(), 0, kIdentify, ""), 0);
    const std::uint16_t tag = tarlo_wire::kTagConstant;
    EXPECT_EQ(peer.sent(), (Bytes{0xB6, 0x03, 0x00, 0x08, static_cast<std::uint8_t>(tag >> 8),
                                  static_cast<std::uint8_t>(tag), 0x00, 0x01, 0x7F, 0xFF, 0x00, 0x03, 0xB6,
                                  0x03, 0x00, 0x00}));
}

// A command uses up two tags, one for each frame, so the headers carry the tags of counts 0, 2 and
// 4. A counter kept per node would give the request to slot 5 the first tag again.
TEST(TarloSendTest, TagsCountEveryFrameOfTheConnectionWhateverTheNode) {
    TarloPeer peer({3, 5});
    ASSERT_EQ(tarloSendCommand(peer.client(), 0, kIdentify, ""), 0);
    ASSERT_EQ(tarloSendCommand(peer.client(), 1, kIdentify, ""), 0);
    ASSERT_EQ(tarloSendCommand(peer.client(), 0, kIdentify, ""), 0);
    Bytes bytes = peer.sent();
    ASSERT_EQ(bytes.size(), 48u);
    // The send call takes the node's index in the client, the frame carries its slot: indexes 0,
    // 1, 0 become 3, 5, 3.
    const int slots[] = {3, 5, 3};
    for (int i = 0; i < 3; ++i) {
        const std::uint8_t* h = bytes.data() + 16 * i;
        EXPECT_EQ(h[1], slots[i]);
        EXPECT_EQ((h[4] << 8) | h[5], tarlo_wire::tagOf(2 * i));
    }
}

TEST(TarloSendTest, PacksItemsBigEndianInFormatOrder) {
    TarloPeer peer({1});
    std::uint8_t a = 0x11, d = 0x44;
    std::uint32_t b = 0x22334455, c = 0xA1B2C3D4;
    // Items are passed by address, and the return value is the number of items packed.
    EXPECT_EQ(tarloSendCommand(peer.client(), 0, 0x1002B, "%1 %4 %4 %1", &a, &b, &c, &d), 4);
    Bytes bytes = peer.sent();
    // The header frame takes 12 bytes; the data frame takes 4 and then 1 + 4 + 4 + 1 = 10 bytes of
    // items, the 0x0A in its length field. Nothing is padded for alignment.
    ASSERT_EQ(bytes.size(), 12u + 14u);
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 12), (Bytes{0x00, 0x01, 0x00, 0x2B}));
    EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.end()),
              (Bytes{0xB6, 0x01, 0x00, 0x0A, 0x11, 0x22, 0x33, 0x44, 0x55, 0xA1, 0xB2, 0xC3, 0xD4, 0x44}));
}

TEST(TarloSendTest, SixtyFourBitAndTwoWordOrders) {
    TarloPeer peer({1});
    // one 64-bit value: most significant byte first; as two words on this little-endian host the
    // low word lies first in memory and so goes first
    std::uint64_t value = 0x0102030405060708;
    std::uint16_t half = 0xBEEF;
    // In memory the value is 08 07 06 05 04 03 02 01. "%8" reverses all eight bytes, while "%84"
    // reverses each group of four where it stands, which gives 05 06 07 08 01 02 03 04.
    EXPECT_EQ(tarloSendCommand(peer.client(), 0, 1, "%8 %84 %2", &value, &value, &half), 3);
    Bytes bytes = peer.sent();
    EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.end()),
              (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8, 1, 2, 3, 4, 0xBE, 0xEF}));
}

TEST(TarloSendTest, ArraysCarryTheirCountFirst) {
    TarloPeer peer({1});
    std::uint16_t words[] = {0x0102, 0x0304, 0x0506};
    void* wordsPointer = words;
    std::int32_t count = 3;
    const char name[] = "ab";
    void* namePointer = const_cast<char*>(name);
    std::int32_t nameCount = 3;
    std::int32_t empty = 0;
    void* none = nullptr;
    // An array takes two arguments, the address of its count and the address of the pointer to its
    // data, and adds two to the result: three arrays return 6. The count is of elements, not
    // bytes, so nameCount 3 sends the closing NUL too. With a count of 0 the pointer may be null,
    // and four zero bytes are all that is sent.
    EXPECT_EQ(tarloSendCommand(peer.client(), 0, 6, "%a2 %a1 %a4", &count, &wordsPointer, &nameCount,
                               &namePointer, &empty, &none),
              6);
    Bytes bytes = peer.sent();
    EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.end()),
              (Bytes{0, 0, 0, 3, 1, 2, 3, 4, 5, 6, 0, 0, 0, 3, 'a', 'b', 0, 0, 0, 0, 0}));
}

TEST(TarloSendTest, PayloadLimitIs32767Bytes) {
    TarloPeer peer({2});
    std::vector<std::uint8_t> block(32764, 0x5A);
    void* blockPointer = block.data();
    // The array's count takes 4 bytes of the payload, so 4 + 32763 = 32767 (0x7FFF) just fits and
    // 32764 elements would make 32768. The block is large enough for either count.
    std::int32_t count = 32763;
    ASSERT_EQ(tarloSendCommand(peer.client(), 0, 7, "%a1", &count, &blockPointer), 2);
    Bytes bytes = peer.sent();
    ASSERT_EQ(bytes.size(), 12u + 4u + 32767u);
    EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.begin() + 20),
              (Bytes{0xB6, 0x02, 0x7F, 0xFF, 0x00, 0x00, 0x7F, 0xFB}));
    EXPECT_EQ(bytes.back(), 0x5A);

    count = 32764;
    EXPECT_EQ(tarloSendCommand(peer.client(), 0, 7, "%a1", &count, &blockPointer), TARLO_BAD_SIZE);
    // a refused command leaves nothing behind, not even its header frame
    EXPECT_TRUE(peer.sent().empty());
    // The refused command must not use up tags either: the first command took counts 0 and 1, so
    // this one's header has to carry the tag of count 2.
    std::int32_t status = 0;
    EXPECT_EQ(tarloSendCommand(peer.client(), 0, 7, "%4", &status), 1);
    Bytes next = peer.sent();
    ASSERT_EQ(next.size(), 20u);
    EXPECT_EQ((next[4] << 8) | next[5], tarlo_wire::tagOf(2));
}

TEST(TarloSendTest, RefusedArgumentsSendNothing) {
    TarloPeer peer({2});
    std::uint32_t v = 1;
    std::int32_t count = 2;
    std::int32_t negative = -1;
    void* none = nullptr;
    // All ten calls run while the table is being filled, so the single check for sent bytes at the
    // end covers every one of them. In the "%x" and "null scalar" rows a good item comes first,
    // and that item must not be sent either.
    const struct {
        const char* what;
        int rc;
    } cases[] = {
        {"%3", tarloSendCommand(peer.client(), 0, 1, "%3", &v)},
        {"%a5", tarloSendCommand(peer.client(), 0, 1, "%a5", &count, &none)},
        {"%16", tarloSendCommand(peer.client(), 0, 1, "%16", &v)},
        {"%x", tarloSendCommand(peer.client(), 0, 1, "%4 %x", &v)},
        {"null scalar", tarloSendCommand(peer.client(), 0, 1, "%4 %4", &v, nullptr)},
        {"null array", tarloSendCommand(peer.client(), 0, 1, "%a4", &count, &none)},
        {"null count", tarloSendCommand(peer.client(), 0, 1, "%a4", nullptr, &none)},
        {"negative count", tarloSendCommand(peer.client(), 0, 1, "%a4", &negative, &none)},
        {"no node", tarloSendCommand(peer.client(), 1, 1, "")},
        {"null client", tarloSendCommand(nullptr, 0, 1, "")},
    };
    // Runs parallel to cases: a row added there needs its code at the same position here.
    const int expected[] = {TARLO_BAD_SIZE,   TARLO_BAD_SIZE,   TARLO_BAD_SIZE,   TARLO_BAD_FORMAT,
                            TARLO_BAD_BUFFER, TARLO_BAD_BUFFER, TARLO_BAD_BUFFER, TARLO_BAD_SIZE,
                            TARLO_BAD_INDEX,  TARLO_BAD_HANDLE};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].rc, expected[i]) << cases[i].what;
    EXPECT_TRUE(peer.sent().empty());
}

TEST(TarloSendTest, ManyRequestsFlowThroughTheBufferInOrder) {
    TarloPeer peer({1, 2});
    peer.client()->budget = {1, 0};
    // 300 requests of 16 bytes overflow the 4096-byte buffer several times
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(tarloSendCommand(peer.client(), i % 2, kIdentify, ""), 0);
    Bytes bytes = peer.sent();
    ASSERT_EQ(bytes.size(), 300u * 16u);
    // Each request must start at a multiple of 16 with its second frame 12 bytes further on, so a
    // byte lost or doubled where the buffer was emptied would shift all that follows.
    for (int i = 0; i < 300; ++i) {
        const std::uint8_t* h = bytes.data() + 16 * i;
        ASSERT_EQ(h[0], 0xB6);
        ASSERT_EQ(h[1], 1 + i % 2);
        ASSERT_EQ((h[4] << 8) | h[5], tarlo_wire::tagOf(2 * i)) << i;
        ASSERT_EQ(h[12], 0xB6);
    }
}

// A card that went away must cost the caller an error code, not the program: a send into a closed
// connection raises no SIGPIPE, whatever the program's signal settings.
int sendToClosedPeer() {
    // The default action of SIGPIPE ends the process; a test runner that ignores the signal would
    // otherwise hide a send that raises it.
    std::signal(SIGPIPE, SIG_DFL);
    TarloPeer peer({1});
    peer.client()->budget = {1, 0};
    peer.closeCard();
    // The request only goes into the buffer here and so succeeds; the loss shows when the flush
    // writes to the socket.
    const int sent = tarloSendCommand(peer.client(), 0, kIdentify, "");
    const int flushed = tarloFlush(peer.client());
    return sent == 0 && flushed == TARLO_CONNECTION_LOST ? 0 : 1;
}

TEST(TarloSendTest, SendToAClosedPeerReportsTheLostConnection) {
    // The function runs in a child process, which keeps the changed signal setting out of the
    // other tests. A child killed by SIGPIPE has no exit code 0 and fails the check.
    EXPECT_EXIT(std::exit(sendToClosedPeer()), ::testing::ExitedWithCode(0), "");
}

TEST(TarloSendTest, SimulatedClientSendsNothingAndTouchesNoReplyVariable) {
    TarloPeer peer({1}, TARLO_FLAG_SIMULATED);
    // 77 is a marker: both calls return 0, the count of items handled, and must leave it as it is.
    std::int32_t status = 77;
    EXPECT_EQ(tarloSendCommand(peer.client(), 0, kIdentify, "%4", &status), 0);
    int node = 0;
    EXPECT_EQ(tarloReceiveReply(peer.client(), &node, ~kIdentify, "%4", &status), 0);
    EXPECT_EQ(status, 77);
    EXPECT_TRUE(peer.sent().empty());
}

} // namespace
