/*
 * Writes and reads coil images through CoilTransfer against emulated cards of two protocols, Tarlo
 * and object, and checks both the requests sent and the state left in the images. A test adds its
 * cards, changes words with SetWord, which widens the firstDirty to lastDirty range of that image,
 * and then runs a transfer. A new CoilTransfer is built for each transfer, so what carries over
 * between calls lives in the fixture: the images, the port selector and the recorded port calls.
 * Logs are cleared between steps where a later check must count just the requests of its own step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/TarloPayload.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/tarlo/TarloStatus.h"
#include "switch/coils/CoilCardsFixture.h"
#include "switch/coils/CoilTransfer.h"
#include "switch/coils/TarloExchange.h"
#include "switch/driver/ImpSwitch.h"

namespace {

using emulator::TarloPayload;
using namespace coil_commands;

class CoilTransferEmulatorTest : public CoilCardsFixture {
protected:
    CoilTransferEmulatorTest() : CoilCardsFixture("127.0.21.1") {}

    // A null output means no verification: the coils go out without a read-back and no error port
    // is touched.
    void write() { CoilTransfer(context(), nullptr).write(); }
    void read() { CoilTransfer(context(), nullptr).read(); }
    // A verified write; the port calls are recorded in order.
    void writeVerified() {
        // The selector belongs to the fixture, so the state one verified write leaves in it is
        // what the next one starts from.
        VerificationOutput output{selector, ports, [this] { portCalls.push_back("set"); },
                                  [this] { portCalls.push_back("clear"); }};
        CoilTransfer(context(), &output).write();
    }

    VerifyOutputSelector selector{0, 0, 0x1, 0x0, 0x1};
    // Zero stands for a setup without an error port; a mismatch must then be reported by the error
    // alone.
    std::size_t ports = 1;
    std::vector<std::string> portCalls;
};

TEST_F(CoilTransferEmulatorTest, TarloCardGetsOnlyTheChangedRangeInOneCommand) {
    auto& card = addTarloCard(3, 8);
    connectTarlo();
    commanded(0).SetWord(7, 0); // the image has all eight words, sent once
    write();
    host.clearLog();
    card.clearWrites();

    // Changing words 3 and 7 makes the dirty range 3 to 7, so one command carries 7 - 3 + 1 = 5
    // words starting at word 3. The unchanged words 4 to 6 travel along as zeros instead of
    // splitting the write in two.
    commanded(0).SetWord(3, 0x11);
    commanded(0).SetWord(7, 0x80000001);
    write();
    const auto requests = tarloRequests(kWriteCoils);
    ASSERT_EQ(requests.size(), 1u);
    const std::vector<std::uint8_t> expected =
        TarloPayload().u8(0xFF).u32(3).array(5, {0x11, 0, 0, 0, 0x80000001}, 4);
    EXPECT_EQ(requests[0].payload, expected);
    EXPECT_EQ(card.words(), (std::vector<std::uint32_t>{0, 0, 0, 0x11, 0, 0, 0, 0x80000001}));
    // A range of -1 to -1 means nothing is pending. A write that succeeded has to leave it so, or
    // the next one would send the same words again.
    EXPECT_EQ(commanded(0).firstDirty, -1);
    EXPECT_EQ(commanded(0).lastDirty, -1);

    host.clearLog();
    write();
    EXPECT_TRUE(host.log().empty()) << "a clean image sends nothing";
}

// Two modules standing for one card would leave the change of the image no module writes unsent:
// such a write is refused before anything is sent, never answered as done.
TEST_F(CoilTransferEmulatorTest, AChangedImageThatNoModuleWritesIsRefused) {
    addObjectCard("slot1_2", 2);
    addObjectCard("slot1_3", 2);
    // Both modules now point at image 0, so the change made in image 1 has no module to carry it.
    // The error names that image by its index, 1.
    modules[1].moduleIndex = 0;
    commanded(0).SetWord(0, 1);
    commanded(1).SetWord(0, 1);
    server.clearLog();
    const InternalException e = errorOf([&] { write(); });
    EXPECT_EQ(e.code, E_ZELTOSWITCH_INTERNAL);
    EXPECT_EQ(e.message,
              "An internal error has occurred: no module writes the changed coil states of card 1.");
    // Image 0 does have a module, yet its change is held back too: the check comes before the
    // first request.
    EXPECT_TRUE(httpRequests("PUT", "/switch/coil_states").empty());
}

TEST_F(CoilTransferEmulatorTest, ObjectCardGetsItsWholeImageAsSignedWords) {
    auto& card = addObjectCard("slot1_2", 3);
    commanded(0).SetWord(2, 0);
    write();
    server.clearLog();
    card.clearWrites();

    // Just word 1 changes, but an object card has no partial write, so all three words are
    // expected in the body.
    commanded(0).SetWord(1, 0x80000000);
    write();
    const auto puts = httpRequests("PUT", "/switch/coil_states");
    ASSERT_EQ(puts.size(), 1u);
    jboe::Object expected;
    expected.resize(3);
    expected[0] = jboe::Object(0);
    // The body holds signed 32-bit values: the word 0x80000000, with its top bit set, is sent as
    // -2147483648, and the card turns it back into the same bits.
    expected[1] = jboe::Object(std::int64_t{-2147483648});
    expected[2] = jboe::Object(0);
    ASSERT_TRUE(puts[0].body.has_value());
    EXPECT_EQ(*puts[0].body, expected);
    EXPECT_EQ(card.words(), (std::vector<std::uint32_t>{0, 0x80000000, 0}));
    EXPECT_TRUE(httpRequests("PUT", "/switch/wait_for_debounce").empty()) << "no verification, no latching";
}

TEST_F(CoilTransferEmulatorTest, LatchingCoilsAreClearedAfterTheirPulseAndSettleOnBothProtocols) {
    auto& tarloCard = addTarloCard(3, 2);
    auto& objectCard = addObjectCard("slot1_2", 2);
    connectTarlo();
    for (std::size_t m : {0u, 1u}) {
        // Coil bit 0x4 of word 1 is latching and bit 0x1 is not. The write sends 0x4 | 0x1 = 0x5,
        // waits for the coils to settle, then drops the latching bit from the image, leaving 0x5 &
        // ~0x4 = 0x1.
        coilStateAt(images.latchingReset, static_cast<std::int32_t>(m)).SetWord(1, 0x4);
        commanded(m).SetWord(1, 0x4 | 0x1);
    }
    write();
    EXPECT_EQ(tarloCard.words(), (std::vector<std::uint32_t>{0, 0x5})) << "the pulse went out";
    EXPECT_EQ(objectCard.words(), (std::vector<std::uint32_t>{0, 0x5}));
    for (std::size_t m : {0u, 1u}) {
        // The image already differs from the card here: the card still holds 0x5. Marking word 1
        // dirty again is what makes the next write take the pulse off.
        EXPECT_EQ(commanded(m).words[1], 0x1u);
        EXPECT_EQ(commanded(m).firstDirty, 1) << "the cleared word goes with the next write";
        EXPECT_EQ(commanded(m).lastDirty, 1);
    }
    const auto waits = tarloRequests(kWaitDebounce);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].payload, std::vector<std::uint8_t>(TarloPayload().u32(60000)));
    const auto debounce = httpRequests("PUT", "/switch/wait_for_debounce");
    ASSERT_EQ(debounce.size(), 1u);
    EXPECT_EQ(*debounce[0].body, jboe::Object(60000));

    // This write sends the cleared word. The image has no latching bit set any more, so no second
    // wait follows it.
    write();
    EXPECT_EQ(tarloCard.words(), (std::vector<std::uint32_t>{0, 0x1}));
    EXPECT_EQ(objectCard.words(), (std::vector<std::uint32_t>{0, 0x1}));
    EXPECT_EQ(tarloCard.debounceWaits(), 1) << "nothing latched any more";
}

TEST_F(CoilTransferEmulatorTest, CleanImageStillHasItsLatchingCoilsCleared) {
    addTarloCard(3, 1);
    connectTarlo();
    coilStateAt(images.latchingReset, 0).SetWord(0, 0x2);
    commanded(0).SetWord(0, 0x3);
    // Drops the pending range by hand, so that the image holds a latching coil but has nothing to
    // send.
    commanded(0).firstDirty = commanded(0).lastDirty = -1;
    write();
    EXPECT_TRUE(tarloRequests(kWriteCoils).empty());
    // 0x3 without the latching bit 0x2 is 0x1. The clearing marks word 0 as dirty, although this
    // write sent no coils itself.
    EXPECT_EQ(commanded(0).words[0], 0x1u);
    EXPECT_EQ(commanded(0).firstDirty, 0);
}

// One verified write of 0x30 to word 1, with the faults the card shows on reading it back. The
// masks apply to that same word.
struct ReadbackCase {
    const char* name;
    bool tarlo;
    std::uint32_t readbackFault;   // coil read-back differs
    std::uint32_t confidenceFault; // confidence of energised coils lost
    std::uint32_t inverted;        // the card's confidence comes inverted, and the model knows it
    bool mismatch;
};

class ReadbackTest : public CoilTransferEmulatorTest, public ::testing::WithParamInterface<ReadbackCase> {};

TEST_P(ReadbackTest, ComparesCoilsAndConfidenceAndDrivesTheErrorPortAroundAMismatch) {
    const ReadbackCase& c = GetParam();
    auto& card = c.tarlo ? addTarloCard(4, 2) : addObjectCard("slot1_4", 2);
    if (c.tarlo) connectTarlo();
    // Confidence is compared just for bits 4 to 7 of word 1. The written coils 0x30 lie inside
    // this mask.
    coilStateAt(images.readbackAvailable, 0).SetWord(1, 0xF0);
    coilStateAt(images.readbackInverted, 0).SetWord(1, c.inverted);
    // The card and the model are given the same inversion, so it cancels out and must not count as
    // a mismatch.
    card.setReadbackInverted(1, c.inverted);
    card.setReadbackFault(1, c.readbackFault);
    card.setConfidenceFault(1, c.confidenceFault);
    commanded(0).SetWord(1, 0);
    commanded(0).firstDirty = commanded(0).lastDirty = -1; // as after an earlier write
    // The range was emptied just before, so this makes it 1 to 1. Without that step it could reach
    // further, and the read-back request checked below would ask for other words.
    commanded(0).SetWord(1, 0x30);

    const InternalException e = errorOf([&] { writeVerified(); });
    if (c.mismatch) {
        EXPECT_EQ(e.code, errorCode(0x8004441A));
        EXPECT_EQ(e.message, "FPGA commanded drive state does not match with confidence readback.");
        EXPECT_EQ(portCalls, (std::vector<std::string>{"set", "clear"}));
    } else {
        EXPECT_EQ(e.code, 0) << e.message;
        // The state of the port is not known before the first verified write, so even a match
        // drives it to clear once.
        EXPECT_EQ(portCalls, (std::vector<std::string>{"clear"}));
    }
    // Match and mismatch both end with the port cleared, recorded as state 2. The second write
    // below relies on it.
    EXPECT_EQ(selector.state, 2);
    if (c.tarlo) {
        const auto reads = tarloRequests(kReadCoils);
        ASSERT_EQ(reads.size(), 1u);
        // First word 1, count 1. The last byte is 0xFF because the read-back is wanted; a plain
        // read sends 0 there.
        const std::vector<std::uint8_t> expected = TarloPayload().u8(0xFF).u32(1).u32(1).u8(0xFF);
        EXPECT_EQ(reads[0].payload, expected) << "only the words just written, with read-back";
        // A Tarlo card gets no separate wait request before its read-back, unlike an object card.
        EXPECT_TRUE(tarloRequests(kWaitDebounce).empty());
    } else {
        EXPECT_EQ(httpRequests("PUT", "/switch/wait_for_debounce").size(), 1u)
            << "settled before the read-back";
    }

    // The port is in its cleared state: a matching write leaves it alone.
    card.setReadbackFault(1, 0);
    card.setConfidenceFault(1, 0);
    portCalls.clear();
    // The new value differs from 0x30, so the word is written and compared again, this time with
    // the faults removed.
    commanded(0).SetWord(1, 0x10);
    EXPECT_EQ(errorOf([&] { writeVerified(); }).code, 0);
    EXPECT_TRUE(portCalls.empty());
}

// The coil comparison is not limited to the read-back mask: a fault of 0x100 or 0x1 fails the
// write although both lie outside 0xF0. Confidence is limited to it: losing 0x20 or 0x10 fails,
// while 0x01 is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadbackTest,
    ::testing::Values(ReadbackCase{"TarloMatch", true, 0, 0, 0, false},
                      ReadbackCase{"TarloStuckCoil", true, 0x100, 0, 0, true},
                      ReadbackCase{"TarloLostConfidence", true, 0, 0x20, 0, true},
                      // Confidence of a coil without read-back counts for nothing.
                      ReadbackCase{"TarloConfidenceWithoutReadback", true, 0, 0x01, 0, false},
                      ReadbackCase{"TarloInvertedConfidence", true, 0, 0, 0x30, false},
                      ReadbackCase{"ObjectMatch", false, 0, 0, 0, false},
                      ReadbackCase{"ObjectStuckCoil", false, 0x1, 0, 0, true},
                      ReadbackCase{"ObjectLostConfidence", false, 0, 0x10, 0, true},
                      ReadbackCase{"ObjectInvertedConfidence", false, 0, 0, 0x30, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoilTransferEmulatorTest, MismatchWithoutAnErrorPortStillFails) {
    auto& card = addTarloCard(4, 1);
    connectTarlo();
    card.setReadbackFault(0, 0x1);
    // The coil fault 0x1 is enough for a mismatch; no read-back mask is set here, so confidence
    // plays no part.
    commanded(0).SetWord(0, 0x2);
    ports = 0;
    EXPECT_EQ(errorOf([&] { writeVerified(); }).code, errorCode(0x8004441A));
    EXPECT_TRUE(portCalls.empty());
    // With no port to drive, the selector keeps its state, so it does not claim a port was
    // cleared.
    EXPECT_EQ(selector.state, 0);
}

TEST_F(CoilTransferEmulatorTest, FailedTarloWriteIsRaisedAfterEveryCardAndSentAgainNextTime) {
    auto& failing = addTarloCard(3, 1);
    auto& good = addTarloCard(5, 1);
    connectTarlo();
    // The refusing card comes first in the order of modules, which shows that its error does not
    // keep the card after it from being written.
    failing.setWriteStatus(errorCode(0x80047059));
    commanded(0).SetWord(0, 0x7);
    commanded(1).SetWord(0, 0x9);
    const InternalException e = errorOf([&] { write(); });
    EXPECT_EQ(e.code, errorCode(0x80047059));
    // named by the card that refused
    EXPECT_EQ(e.message, cardNamed(modules[0].slot) + errors.formatMessage(errorCode(0x80047059)));
    EXPECT_EQ(good.words(), (std::vector<std::uint32_t>{0x9}));
    EXPECT_EQ(commanded(0).firstDirty, 0) << "the lost words stay pending";
    EXPECT_EQ(commanded(1).firstDirty, -1);

    failing.setWriteStatus(0);
    host.clearLog();
    // Image 1 was cleaned by the first call, so the retry sends a single command, to slot 3.
    EXPECT_EQ(errorOf([&] { write(); }).code, 0);
    EXPECT_EQ(failing.words(), (std::vector<std::uint32_t>{0x7}));
    ASSERT_EQ(tarloRequests(kWriteCoils).size(), 1u);
    EXPECT_EQ(tarloRequests(kWriteCoils)[0].slot, 3);
}

TEST_F(CoilTransferEmulatorTest, DebounceThatDoesNotSettleIsMaximumTimeExceeded) {
    auto& card = addTarloCard(3, 1);
    connectTarlo();
    coilStateAt(images.latchingReset, 0).SetWord(0, 0x1);
    commanded(0).SetWord(0, 0x1);
    // A status of 0 with the settled flag false: the request itself worked, but the coils did not
    // come to rest in time.
    card.setDebounce(0, false);
    EXPECT_EQ(errorOf([&] { write(); }).code, errorCode(0x80042016));
    card.setDebounce(errorCode(0x80047059), true);
    // Puts the latching coil back, so that the second write has something to wait for, whatever
    // the failed one left in the image.
    commanded(0).SetWord(0, 0x1);
    EXPECT_EQ(errorOf([&] { write(); }).code, errorCode(0x80047059)) << "the status comes first";
}

TEST_F(CoilTransferEmulatorTest, ReadLoadsEveryCardAndKeepsTheImageOfOneThatFailed) {
    auto& object = addObjectCard("slot1_2", 2);
    auto& tarlo = addTarloCard(3, 3);
    auto& failing = addTarloCard(5, 1);
    connectTarlo();
    object.setWords({0x80000000, 0x5});
    tarlo.setWords({1, 2, 3});
    failing.setReadStatus(errorCode(0x80047059));
    // Gives the card that will fail a pending word, which has to survive the read with both its
    // value and its dirty range.
    commanded(2).SetWord(0, 0x44);

    const InternalException e = errorOf([&] { read(); });
    EXPECT_EQ(e.code, errorCode(0x80047059));
    EXPECT_EQ(commanded(0).words, (std::vector<std::uint32_t>{0x80000000, 0x5}));
    EXPECT_EQ(commanded(1).words, (std::vector<std::uint32_t>{1, 2, 3}));
    // Loaded words equal what the card holds, so nothing of them is pending.
    EXPECT_EQ(commanded(0).firstDirty, -1);
    EXPECT_EQ(commanded(1).firstDirty, -1);
    EXPECT_EQ(commanded(2).words, (std::vector<std::uint32_t>{0x44}));
    EXPECT_EQ(commanded(2).firstDirty, 0) << "unchanged, still pending";
    const std::vector<std::uint8_t> asked = TarloPayload().u8(0xFF).u32(0).u32(3).u8(0);
    EXPECT_EQ(tarloRequests(kReadCoils)[0].payload, asked);
}

TEST_F(CoilTransferEmulatorTest, ObjectReadBackThatIsNoArrayOfIntegersPassesTheValueError) {
    addObjectCard("slot1_2", 1);
    server.card("slot1_2").onGet("switch/coil_states", [](emulator::HttpCard&, const emulator::HttpRequest&) {
        return emulator::HttpReply::withValue(jboe::Object(7));
    });
    // the value error, as the failure of its card
    try {
        read();
        // Without this line a read that throws nothing would pass the test.
        ADD_FAILURE() << "read() took a value that is no array";
    } catch (const CardFailure& card) {
        // CardFailure wraps the original exception; rethrowing it shows that its type was kept.
        EXPECT_THROW(std::rethrow_exception(card.failure), jboe::BadAccess);
    }
}

TEST_F(CoilTransferEmulatorTest, ReadReplyThatBreaksItsFormatGivesTheStackFailure) {
    addTarloCard(3, 1);
    // The reply holds an integer and one array, where the receiving call also expects a second
    // array for the confidence.
    host.setHook(3, kReadCoils, [](const emulator::TarloRequest&) {
        return emulator::TarloReply{TarloPayload().i32(0).array(1, {5}, 4), true, false};
    });
    connectTarlo();
    TarloClient* client = link.getTarloClient();
    EXPECT_EQ(ImpSwitch::SendReadCoils(client, 0, 0, 1, 0), 0);
    TarloWords coils;
    TarloWords conf;
    // The confidence array is missing from the frame.
    EXPECT_EQ(ImpSwitch::ReceiveCoils(client, 0, &coils.count, &coils.data, &conf.count, &conf.data),
              TARLO_BAD_FRAME);
}

TEST_F(CoilTransferEmulatorTest, RelayBitsReadTheCardsFirstAndLookAtThirtyTwoEntries) {
    auto& card = addTarloCard(3, 2);
    connectTarlo();
    card.setWords({0x00000005, 0x00000100});
    // Entry i of the list decides bit i of the result, and the result has 32 bits, so entries 32
    // to 39 have no effect.
    std::vector<std::int32_t> bits(40, 2); // every entry names coil 2, which is set
    bits[1] = 1;                           // clear
    bits[2] = 40;                          // set, word 1
    bits[3] = 64;                          // beyond the image
    bits[4] = -1;                          // no such coil
    const std::int32_t result = CoilTransfer(context(), nullptr).relayBits(0, bits);
    // Coil 40 is bit 8 of word 1, which is set by 0x100. Entries 1, 3 and 4 give zero bits, so the
    // result is 0xFFFFFFFF less 0x2, 0x8 and 0x10, which is 0xFFFFFFE5.
    EXPECT_EQ(static_cast<std::uint32_t>(result), 0xFFFFFFE5u);
    // An index without a card, below or above the one present, gives 0 rather than an error.
    EXPECT_EQ(CoilTransfer(context(), nullptr).relayBits(-1, bits), 0);
    EXPECT_EQ(CoilTransfer(context(), nullptr).relayBits(1, bits), 0);
}

TEST_F(CoilTransferEmulatorTest, SimulationSendsNothingAndKeepsTheRangeGrowing) {
    auto& card = addTarloCard(3, 2);
    connectTarlo();
    simulate = true;
    coilStateAt(images.latchingReset, 0).SetWord(0, 0x1);
    commanded(0).SetWord(0, 0x1);
    write();
    commanded(0).SetWord(1, 0x4);
    write();
    EXPECT_TRUE(host.log().empty());
    // Nothing is sent, so nothing may be marked as sent: the range starts as word 0 and grows to
    // words 0 to 1 with the second change.
    EXPECT_EQ(commanded(0).firstDirty, 0);
    EXPECT_EQ(commanded(0).lastDirty, 1);
    EXPECT_EQ(commanded(0).words[0], 0x1u) << "latching coils stay set";
    card.setWords({0xFF, 0xFF});
    // The image holds 0x1 and 0x4. Coil 0 is set, coil 1 is clear and coil 34, bit 2 of word 1, is
    // set, which gives 0x5. Reading the card, with 0xFF in both words, would have given 0x7.
    EXPECT_EQ(CoilTransfer(context(), nullptr).relayBits(0, {0, 1, 34}), 0x5) << "from the image, unread";
}

} // namespace
