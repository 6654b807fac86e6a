// Parallel I/O ports end to end on both transports: hard ports reach the card's own port, soft
// ports its coils, and the verification port signals a read-back mismatch without losing what the
// user set.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/CardSessionFixture.h"
#include "switch/parts/ImpSwitchInstrumentSpecific.h"
#include "switch/parts/ImpSwitchParallelIOs.h"

namespace {

using partstest::PortWrite;
using partstest::Transport;

// Drives parallel I/O ports through the driver against emulated cards and compares the driver's
// answers with what the card's ports and coils then hold. A fixture parameter picks the transport,
// and most suites run on both. The verification tests switch read-back checking on and plant a
// fault, after which a write makes the error port show an error value and then a clear value, and
// the call ends with this mismatch code. Logs are cleared before the step under test, because the
// checks compare whole sequences of writes.
constexpr std::int32_t kMismatch = errorCode(0x8004441A);

// The test card with the soft port P0 (coils 8, 9) and the hard port P1 (board 1), which signals
// mismatches on its two low lines: 0x1 set, 0x2 clear.
class ParallelIOEmulatorTest : public partstest::CardSessionFixture {
protected:
    ParallelIOEmulatorTest() : CardSessionFixture("attenpio.dcf", "ATP_2W", "127.0.44.1") {}
    void SetUp() override {
        CardSessionFixture::SetUp();
        // This is bit 4 of word 0. A verified write still has to succeed below once the planted
        // fault is removed, so the inversion must not be taken for a mismatch.
        coils().setReadbackInverted(0, 0x10); // K3 reads back inverted
    }

    // Index 0 is the soft port P0 and index 1 the hard port P1; at() throws for an index outside
    // the collection.
    ImpSwitchParallelIO& port(std::size_t i) { return *session.driver().parallelIOCollection->items.at(i); }
    LibSwitchInstrumentSpecific& specific() { return *session.lib->InstrumentSpecific; }
};

TEST_P(ParallelIOEmulatorTest, HardPortDataAndMaskReachTheCardsOwnPort) {
    LibSwitchParallelIO& p1 = port(1);
    ASSERT_EQ(p1.Data.set(0x0C), 0);
    ASSERT_EQ(p1.OutputEnableMask.set(0x0F), 0);
    EXPECT_EQ(portOutput(1), 0x0C);
    EXPECT_EQ(portMask(1), 0x0F);
    EXPECT_EQ(portOutput(0), 0) << "the board number picks the port";

    // Differs on purpose from the 0x0C written before, since the masked write further down must
    // build on 0x0C and not on this value.
    setPortInput(1, 0x55);
    std::int32_t value = 0;
    ASSERT_EQ(p1.Data.get(value), 0);
    EXPECT_EQ(value, 0x55) << "data reads the lines";
    ASSERT_EQ(p1.OutputEnableMask.get(value), 0);
    EXPECT_EQ(value, 0x0F);

    // What the user wrote is what the masked writes merge with.
    port(1).WriteMaskedOutput(0x1, 0x3);
    // Lines inside mask 0x3 take the value 0x1 and the others keep the user's data: (0x0C & ~0x3)
    // | 0x1 = 0x0D. Merging with the 0x55 just read would have given 0x55.
    EXPECT_EQ(portOutput(1), 0x0D);
    EXPECT_EQ(portMask(1), 0x0F);
    port(1).DisableOutputs(0x3);
    // Disabling takes lines out of the enable mask, 0x0F & ~0x3 = 0x0C, and leaves the output
    // value alone.
    EXPECT_EQ(portMask(1), 0x0C);
    EXPECT_EQ(portOutput(1), 0x0D);
}

TEST_P(ParallelIOEmulatorTest, SoftPortIsItsCoils) {
    LibSwitchParallelIO& p0 = port(0);
    ASSERT_EQ(p0.Data.set(2), 0);
    EXPECT_EQ(coils().words().at(0) & 0x300u, 0x200u) << "bit 0 on coil 8, bit 1 on coil 9";

    // Changes the emulated card without the driver knowing: only coil 8 is on now, so the port
    // must read 1 and not the 2 it was last given.
    coils().setWords({0x100});
    std::int32_t value = 0;
    ASSERT_EQ(p0.Data.get(value), 0);
    EXPECT_EQ(value, 1) << "read from the card";

    coils().clearWrites();
    // Two coils hold the values 0 to 3. The value 4 needs a third bit and -1 has all bits set, so
    // both must be refused before a coil is written.
    const struct {
        std::int32_t value;
        const char* text;
    } tooWide[] = {{4, "Invalid value (4) for method ImpSwitchParallelIO::put_Data, parameter val."},
                   {-1, "Invalid value (-1) for method ImpSwitchParallelIO::put_Data, parameter val."}};
    for (const auto& c : tooWide) {
        const Outcome o = outcomeOf([&] { p0.put_Data(c.value); });
        EXPECT_EQ(o.code, errorCode(0x80047010));
        EXPECT_EQ(o.text, c.text);
    }
    EXPECT_TRUE(coils().writes().empty()) << "no coil changed";

    // A port made of relay coils has no enable mask, so reading and writing it are both refused as
    // unsupported and not silently ignored.
    for (const Outcome& o : {outcomeOf([&] { p0.get_OutputEnableMask(value); }),
                             outcomeOf([&] { p0.put_OutputEnableMask(1); })}) {
        EXPECT_EQ(o.code, errorCode(0x80047012));
        EXPECT_EQ(o.text, "Does not support this class-compliant feature: property OutputEnableMask");
    }
}

TEST_P(ParallelIOEmulatorTest, ErrorPortSignalsAMismatchThenClearsAndKeepsTheUsersLines) {
    ASSERT_EQ(port(1).put_Data(0x0C), 0);
    ASSERT_EQ(port(1).put_OutputEnableMask(0x30), 0);
    clearLogs();
    ASSERT_EQ(specific().put_VerifyRelayState(true), 0);
    EXPECT_TRUE(portWrites(false).empty() && portWrites(true).empty()) << "switching on sends nothing";

    // Bit 0 reads back wrong, while port P0 writes coils 8 and 9: the check covers more than the
    // coils being written.
    coils().setReadbackFault(0, 0x1);
    EXPECT_EQ(outcomeOf([&] { port(0).put_Data(1); }).code, kMismatch);
    // 0x0C | 0x1 = 0x0D raises the error line, then 0x0C | 0x2 = 0x0E raises the clear line with
    // the error line off again.
    EXPECT_EQ(portWrites(false), (std::vector<PortWrite>{{false, 0x0D}, {false, 0x0E}}))
        << "error value, then the clear value, over the user's data";
    // The mask gains the error lines, 0x30 | 0x3 = 0x33, and is written once with each of the two
    // values.
    EXPECT_EQ(portWrites(true), (std::vector<PortWrite>{{true, 0x33}, {true, 0x33}}));
    // The state is 2 while the port shows the clear value and goes back to 0 when verification is
    // switched off.
    EXPECT_EQ(session.model().verifyOutput.state, 2);

    clearLogs();
    coils().setReadbackFault(0, 0);
    EXPECT_EQ(port(0).put_Data(2), 0);
    EXPECT_TRUE(portWrites(false).empty()) << "already cleared";

    ASSERT_EQ(specific().put_VerifyRelayState(false), 0);
    // 0x33 & ~0x3 = 0x30, which is the mask the user had set.
    EXPECT_EQ(portWrites(true), (std::vector<PortWrite>{{true, 0x30}}))
        << "only the error lines are disabled";
    EXPECT_TRUE(portWrites(false).empty());
    EXPECT_EQ(session.model().verifyOutput.state, 0);
}

TEST_P(ParallelIOEmulatorTest, PortWithoutBoardNumberIsBoardMinusOne) {
    ImpSwitch& driver = session.driver();
    ImpSwitchParallelIO& added =
        pathtest::addPort(driver, ParallelIOEntry{"PX", kParallelIOKindHard, 0, {}, -1});
    // The missing board number travels to the card as -1 itself and is not turned into port 0.
    ASSERT_EQ(added.put_Data(0x21), 0);
    EXPECT_EQ(portOutput(-1), 0x21);
}

INSTANTIATE_TEST_SUITE_P(Transports, ParallelIOEmulatorTest,
                         ::testing::Values(Transport::ObjectProtocol, Transport::Tarlo),
                         partstest::transportName);

// A Tarlo card that refuses port commands.
class ParallelIOTarloEmulatorTest : public ParallelIOEmulatorTest {};

TEST_P(ParallelIOTarloEmulatorTest, RefusedPortCommandIsTheErrorAndLeavesTheCache) {
    coils().setPortStatus(errorCode(0x80044003));
    std::int32_t value = 0;
    // The items of a braced list are evaluated from left to right, so the four calls run in the
    // order written, and all of them before the first check.
    for (const Outcome& o :
         {outcomeOf([&] { port(1).get_Data(value); }), outcomeOf([&] { port(1).put_Data(5); }),
          outcomeOf([&] { port(1).get_OutputEnableMask(value); }),
          outcomeOf([&] { port(1).put_OutputEnableMask(5); })}) {
        EXPECT_EQ(o.code, errorCode(0x80044003));
        EXPECT_EQ(o.text, "Timeout exceeded.");
    }
    // These two fields hold what the user last wrote with success, and masked writes merge with
    // them. If the refused 5 were stored, a later masked write would send lines the card had not
    // accepted.
    EXPECT_EQ(port(1).data, 0);
    EXPECT_EQ(port(1).outputEnableMask, 0);
    EXPECT_THROW(port(1).WriteMaskedOutput(1, 1), Wardek::ZeltoException);
    EXPECT_EQ(port(1).data, 0);
}

TEST_P(ParallelIOTarloEmulatorTest, PortWriteAcknowledgementCarriesOnlyItsStatus) {
    // Items after the status make a reply invalid even when they are all 0. The accepted case must
    // stay last: it leaves 5 in data, while the refused cases before it expect data still at its
    // initial 0.
    const struct {
        std::vector<std::int32_t> reply;
        std::int32_t code;
        const char* text;
    } cases[] = {
        {{0, 5}, errorCode(0xBAAD002C), "Operation arguments do not match expected."},
        {{0, 0, 0}, errorCode(0xBAAD002C), "Operation arguments do not match expected."},
        {{}, 0, ""}, // an acknowledgement without items is a success
    };
    for (const auto& c : cases) {
        coils().setPortWriteReply(c.reply);
        for (const Outcome& o :
             {outcomeOf([&] { port(1).put_Data(5); }), outcomeOf([&] { port(1).put_OutputEnableMask(5); })}) {
            EXPECT_EQ(o.code, c.code) << c.reply.size() << " items";
            EXPECT_EQ(o.text, c.text);
        }
        EXPECT_EQ(port(1).data, c.code == 0 ? 5 : 0) << "a refused write leaves the cache";
        if (c.code != 0) {
            EXPECT_THROW(port(1).WriteMaskedOutput(1, 1), Wardek::ZeltoException);
        }
    }
}

// A derived fixture inherits the helpers but not the tests of its base, and a TEST_P suite runs
// only where it is instantiated, so this one needs its own line, limited to the transport its
// tests are about.
INSTANTIATE_TEST_SUITE_P(Transports, ParallelIOTarloEmulatorTest, ::testing::Values(Transport::Tarlo),
                         partstest::transportName);

// The card whose error port is built of relay coils (8 and 9) and whose port SD is coil 4.
class SoftErrorPortEmulatorTest : public partstest::CardSessionFixture {
protected:
    SoftErrorPortEmulatorTest() : CardSessionFixture("softverify.dcf", "SVF_1", "127.0.45.1") {}
};

TEST_P(SoftErrorPortEmulatorTest, SoftErrorPortIsDrivenThroughItsCoils) {
    ImpSwitch& driver = session.driver();
    // The error port is item 1 of the collection, so the write to item 0 below goes to the port
    // SD.
    ASSERT_EQ(driver.switchState->verifyOutput.portIndex, 1);
    ASSERT_EQ(session.lib->InstrumentSpecific->put_VerifyRelayState(true), 0);
    coils().setReadbackFault(0, 0x1);
    clearLogs();
    EXPECT_EQ(outcomeOf([&] { driver.parallelIOCollection->items.at(0)->put_Data(1); }).code, kMismatch);

    std::vector<std::uint32_t> written;
    for (const auto& w : coils().writes())
        written.push_back(w.words.at(0));
    // Coil 4 of port SD gives 0x010 and stays on throughout. The error value 0x1 adds coil 8,
    // which makes 0x110, and the clear value 0x2 replaces it with coil 9, which makes 0x210. The
    // read-back fault is still present during the last two writes, but they must not set off
    // another signal.
    EXPECT_EQ(written, (std::vector<std::uint32_t>{0x010, 0x110, 0x210}))
        << "the data, error set, error clear";
    EXPECT_TRUE(portWrites(false).empty()) << "never driven as a hard port";
    EXPECT_TRUE(portWrites(true).empty());

    ASSERT_EQ(session.lib->InstrumentSpecific->put_VerifyRelayState(false), 0);
    EXPECT_EQ(coils().writes().size(), 3u) << "a soft port has no outputs to disable";
}

INSTANTIATE_TEST_SUITE_P(Transports, SoftErrorPortEmulatorTest,
                         ::testing::Values(Transport::ObjectProtocol, Transport::Tarlo),
                         partstest::transportName);

// Two cards of one session: the multiplexer, which has no verification port, listed first, and the
// card whose relay-built port signals read-back mismatches. The port pulses for a mismatch found on
// either card.
class SoftErrorPortOfAnotherCardEmulatorTest : public ::testing::TestWithParam<Transport> {
protected:
    // Builds only the half for the chosen transport and leaves the other pointers null, so a test
    // has to reach its cards through coils() and relay(). On both transports index 0 is the
    // multiplexer and index 1 the card with the error port.
    void SetUp() override {
        const std::string mux = loadingtest::testDefinition("mux.dcf");
        const std::string verifying = loadingtest::testDefinition("softverify.dcf");
        std::string resource;
        if (tarlo()) {
            host = std::make_unique<emulator::TarloEmulator>("127.0.45.2");
            files.serve(*host);
            tarloCards[0] = std::make_unique<pathtest::TarloSwitchCard>(*host, files, 3, mux, "MUX_2W4");
            tarloCards[1] = std::make_unique<pathtest::TarloSwitchCard>(*host, files, 4, verifying, "SVF_1");
            ASSERT_TRUE(host->start());
            resource = "TCPIP0::127.0.45.2::INSTR";
        } else {
            http = std::make_unique<emulator::HttpEmulator>("127.0.0.1");
            httpCards[0] = std::make_unique<pathtest::HttpSwitchCard>(*http, "slot1_3", mux, "MUX_2W4");
            httpCards[1] = std::make_unique<pathtest::HttpSwitchCard>(*http, "slot1_4", verifying, "SVF_1");
            resource = "TCPIP0::" + http->host() + "::INSTR";
        }
        const Outcome opened = session.open(resource, "DriverSetup=IndividualRelayMode=True");
        ASSERT_EQ(opened.code, 0) << opened.text;
        ASSERT_EQ(session.model().modules.size(), 2u);
        // Ports are counted over the whole session. The multiplexer brings none, so the error port
        // of the second card is still item 1.
        ASSERT_EQ(session.model().verifyOutput.portIndex, 1);
    }
    bool tarlo() const { return GetParam() == Transport::Tarlo; }
    emulator::CoilCard& coils(int card) { return tarlo() ? tarloCards[card]->coils : httpCards[card]->coils; }
    // The Tarlo cards sit in slots 3 and 4, while the object-protocol cards slot1_3 and slot1_4
    // appear to the driver as slots 103 and 104.
    std::string relay(int card, const char* name) const {
        return (tarlo() ? std::to_string(3 + card) : std::to_string(103 + card)) + "!" + name;
    }

    std::unique_ptr<emulator::HttpEmulator> http;
    std::unique_ptr<pathtest::HttpSwitchCard> httpCards[2];
    std::unique_ptr<emulator::TarloEmulator> host;
    emulator::TarloFiles files;
    std::unique_ptr<pathtest::TarloSwitchCard> tarloCards[2];
    pathtest::PathSession session; // closed before the cards go
};

TEST_P(SoftErrorPortOfAnotherCardEmulatorTest, AMismatchOnACardWithoutAPortPulsesTheOtherCardsPort) {
    LibSwitchInstrumentSpecific& specific = *session.lib->InstrumentSpecific;
    ASSERT_EQ(specific.put_VerifyRelayState(true), 0);
    coils(0).setReadbackFault(0, 0x1);
    coils(0).clearWrites();
    coils(1).clearWrites();
    // One call closes a relay on each card, but only the multiplexer reads back wrong, so the
    // signal has to cross from one card to the other.
    const Outcome o = outcomeOf([&] { specific.CloseRelays(relay(0, "K1") + "," + relay(1, "K1")); });
    EXPECT_EQ(o.code, kMismatch) << o.text;
    EXPECT_EQ(o.text, "FPGA commanded drive state does not match with confidence readback.");

    std::vector<std::uint32_t> written;
    for (const auto& w : coils(1).writes())
        written.push_back(w.words.at(0));
    // K1 of the second card goes out in the same write as the error value on coil 8: 0x1 | 0x100 =
    // 0x101. A separate 0x001 is not expected, so the first card's mismatch must be known before
    // the second card is written. The clear value then moves to coil 9, which gives 0x1 | 0x200 =
    // 0x201.
    EXPECT_EQ(written, (std::vector<std::uint32_t>{0x101, 0x201}))
        << "its relay with the error value, then the clear value";
    // After the pulse the port rests at the clear value, and the relay stays closed although the
    // call ended with an error.
    EXPECT_EQ(coils(1).words().at(0), 0x201u);
    EXPECT_EQ(session.model().verifyOutput.state, 2);
}

INSTANTIATE_TEST_SUITE_P(Transports, SoftErrorPortOfAnotherCardEmulatorTest,
                         ::testing::Values(Transport::ObjectProtocol, Transport::Tarlo),
                         partstest::transportName);

} // namespace
