// The relay-level operations, stored states, serial numbers and hardware revisions of a session
// whose Tarlo card is listed before its object-protocol card.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "emulator/IdentityCard.h"
#include "link/device/ClientManager.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/loading/TestDefinitions.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchFpOpen.h"
#include "switch/parts/ImpSwitchSelfTest.h"
#include "switch/parts/LibSwitchInstrumentSpecific.h"
#include "switch/path/EmulatedSwitchCard.h"
#include "switch/path/PathSessionSupport.h"

namespace {

// Runs one driver session over two emulated cards that speak different protocols but hold the same
// multiplexer definition, and checks that operations reach the right card and pair answers with
// the right slot. SetUp registers both cards before the session opens, as opening has to find
// them. The tests then work from both ends: they call the driver and inspect the emulated coils,
// or change what a card holds and read it through the driver, which Cache=false lets them see. The
// session is declared last, so it is destroyed before the emulators it talks to.
class MixedSessionEmulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string mux = loadingtest::testDefinition("mux.dcf");
        files.serve(host);
        tarloCard = std::make_unique<pathtest::TarloSwitchCard>(host, files, 3, mux, "MUX_2W4");
        httpCard = std::make_unique<pathtest::HttpSwitchCard>(http, "slot1_5", mux, "MUX_2W4");
        ASSERT_TRUE(host.start());
        const Outcome opened = session.open("TCPIP0::127.0.46.1::INSTR|TCPIP0::" + http.host() + "::INSTR",
                                            "Cache=false, DriverSetup=IndividualRelayMode=True");
        ASSERT_EQ(opened.code, 0) << opened.text;
        ASSERT_EQ(session.model().modules.size(), 2u);
    }
    LibSwitchInstrumentSpecific& specific() { return *session.lib->InstrumentSpecific; }
    emulator::CoilCard& tarloCoils() { return tarloCard->coils; }
    emulator::CoilCard& httpCoils() { return httpCard->coils; }

    emulator::TarloEmulator host{"127.0.46.1"};
    emulator::TarloFiles files;
    emulator::HttpEmulator http{"127.0.0.1"};
    std::unique_ptr<pathtest::TarloSwitchCard> tarloCard;
    std::unique_ptr<pathtest::HttpSwitchCard> httpCard;
    pathtest::PathSession session;
};

// Tarlo card in slot 3, object-protocol card in slot 205 (the second resource's mainframe).
TEST_F(MixedSessionEmulatorTest, RelayListsReachEachCardBySlot) {
    LibSwitchInstrumentSpecific& s = specific();
    std::string relays;
    ASSERT_EQ(s.get_ListOfRelays(relays), 0);
    EXPECT_EQ(relays, "3!K1,3!K2,3!K3,3!K4,205!K1,205!K2,205!K3,205!K4") << "the last card loads first";

    // Each card gets only the bits of its own relays: K1 is bit 0 of the word in slot 3, K2 bit 1
    // of the word in slot 205. The blank after the comma is not part of the name.
    ASSERT_EQ(s.CloseRelays("3!K1, 205!K2"), 0);
    EXPECT_EQ(tarloCoils().words(), (std::vector<std::uint32_t>{0x1}));
    EXPECT_EQ(httpCoils().words(), (std::vector<std::uint32_t>{0x2}));
    std::vector<std::int32_t> states;
    // The states come back in the order of the names, even where the names switch between cards.
    ASSERT_EQ(s.GetRelayStates("3!K1,205!K1,205!K2", states), 0);
    EXPECT_EQ(states, (std::vector<std::int32_t>{603, 602, 603}));

    // The cards report what they hold, not what the driver last sent.
    tarloCoils().setWords({0x0});
    EXPECT_EQ(s.GetRelayState("3!K1"), 602);

    ASSERT_EQ(s.OpenRelays("205!K2"), 0);
    ASSERT_EQ(s.CloseRelays("205!K2"), 0);
    std::vector<std::int32_t> counts;
    // The counts follow the closings: 205!K2 was closed, opened and closed again, which gives 2,
    // 3!K1 was closed once, and 205!K1 was not touched.
    ASSERT_EQ(s.GetOdometers("205!K2,3!K1,205!K1", counts), 0);
    EXPECT_EQ(counts, (std::vector<std::int32_t>{2, 1, 0}));

    // With two cards a name needs its slot, so plain K1 is unknown here although a session on one
    // card accepts it. The other entries hold a slot without a card, a relay the card lacks, and
    // an empty name between two valid ones.
    for (const char* bad : {"K1", "4!K1", "205!K9", "3!K1,,205!K1"}) {
        const Outcome o = outcomeOf([&] { s.CloseRelays(bad); });
        EXPECT_EQ(o.code, errorCode(0x80044417)) << bad;
        EXPECT_EQ(o.text, "Unknown relay name.");
    }
}

TEST_F(MixedSessionEmulatorTest, StoredStateOfEveryCardThatHoldsItIsLoaded) {
    // Two words are stored for a card whose coils fit in one, so loading has to drop the 0x7.
    tarloCoils().setStoredState(4, {0x3, 0x7});
    httpCoils().setStoredState(4, {0xC});
    // State 30 is stored on this card alone, for the partial load further down.
    httpCoils().setStoredState(30, {0x3});
    LibSwitchInstrumentSpecific& s = specific();
    ASSERT_EQ(s.LoadState(4), 0);
    EXPECT_EQ(tarloCoils().words(), (std::vector<std::uint32_t>{0x3})) << "cut to the card's coils";
    EXPECT_EQ(httpCoils().words(), (std::vector<std::uint32_t>{0xC}));

    // The Tarlo card holds no state 30: it keeps its coils, the other card still loads its state,
    // and the Tarlo card's status is raised afterwards.
    tarloCoils().clearWrites();
    httpCoils().clearWrites();
    const Outcome missing = outcomeOf([&] { s.LoadState(30); });
    EXPECT_NE(missing.code, 0);
    // The text begins with the slot of the card that lacks the state, which tells the caller which
    // of the cards was not loaded.
    EXPECT_EQ(missing.text.rfind("Slot 3: ", 0), 0u) << missing.text;
    EXPECT_TRUE(tarloCoils().writes().empty());
    EXPECT_EQ(tarloCoils().words(), (std::vector<std::uint32_t>{0x3}));
    EXPECT_EQ(httpCoils().words(), (std::vector<std::uint32_t>{0x3}));
    std::vector<std::int32_t> states;
    // The relay states must agree with the cards after the partial load: 0x3 on both means that K1
    // and K2 are closed and K3 is open.
    ASSERT_EQ(s.GetRelayStates("3!K1,3!K2,205!K1,205!K2,205!K3", states), 0);
    EXPECT_EQ(states, (std::vector<std::int32_t>{603, 603, 603, 603, 602}));

    tarloCoils().setStoredState(-3, {0x8});
    httpCoils().setStoredState(-3, {0x8});
    ASSERT_EQ(s.LoadState(-3), 0) << "a negative number keeps its sign in the key";
    EXPECT_EQ(httpCoils().words(), (std::vector<std::uint32_t>{0x8}));
    // Forgets what the earlier loads wrote, so the check at the end sees only the effect of
    // LoadState(6).
    tarloCoils().clearWrites();

    // The state is stored as the plain integer 6 where the driver expects an array of words.
    httpCard->card.setValue("switch/states/6/state", jboe::Object(6));
    // The Tarlo card does hold a state 6, and it differs from the 0x8 just loaded. An answer that
    // cannot be converted ends the whole call before this card is loaded, unlike the missing state
    // 30, whose error waited until the other card was served.
    tarloCoils().setStoredState(6, {0x0});
    const Outcome notAnArray = outcomeOf([&] { s.LoadState(6); });
    EXPECT_EQ(notAnArray.code, errorCode(0x80044000));
    EXPECT_EQ(notAnArray.text,
              "Slot 205: An internal error has occurred: cannot use 'integer' type as a 'array'.");
    EXPECT_TRUE(tarloCoils().writes().empty());
}

TEST_F(MixedSessionEmulatorTest, SerialNumbersAndRevisionsPairEachAnswerWithItsCard) {
    emulator::ObjectIdentity identity;
    identity.serial = "SN205";
    identity.hardwareRevision = "B";
    emulator::setIdentity(httpCard->card, identity);
    tarloCard->definitionCard.setModel("SN3", "MUX_2W4");
    // A card list that names the Tarlo card first must not give its slot the other card's answer.
    auto& cards = session.driver().clientManager->cardPaths;
    std::rotate(cards.begin(), cards.begin() + 1, cards.end());

    LibSwitchInstrumentSpecific& s = specific();
    std::string text;
    ASSERT_EQ(s.SerialNumber.get(text), 0);
    // The order of the card list does not show in the result: the object-protocol card still comes
    // first.
    EXPECT_EQ(text, "SN205,SN3");
    ASSERT_EQ(s.InstrumentHardwareRevision.get(text), 0);
    // The answer is JSON text keyed by slot number. The Tarlo card gets a fixed phrase in place of
    // a revision, so the property as a whole still succeeds.
    EXPECT_EQ(text, R"({"205": "B", "3": "Cannot query from instrument"})");

    jboe::Object components;
    components["main"] = jboe::Object("C");
    components["relay"] = jboe::Object("2");
    // A revision may also be an object of named components, which then appears nested under its
    // slot.
    identity.hardwareRevision = components;
    emulator::setIdentity(httpCard->card, identity);
    ASSERT_EQ(s.InstrumentHardwareRevision.get(text), 0);
    EXPECT_EQ(text, R"({"205": {"main": "C", "relay": "2"}, "3": "Cannot query from instrument"})");

    // An integer is neither of the accepted forms, text or object, and makes the whole property
    // fail, not just the entry of this slot.
    identity.hardwareRevision = jboe::Object(3);
    emulator::setIdentity(httpCard->card, identity);
    const Outcome number = outcomeOf([&] { s.InstrumentHardwareRevision.get(text); });
    EXPECT_EQ(number.code, errorCode(0x80044050));
    EXPECT_EQ(number.text, "Virtual instrument not consistent across slots.");

    // A component that is no text is a conversion failure of that card's answer.
    jboe::Object numbered;
    numbered["main"] = jboe::Object(1);
    identity.hardwareRevision = numbered;
    emulator::setIdentity(httpCard->card, identity);
    const Outcome component = outcomeOf([&] { s.InstrumentHardwareRevision.get(text); });
    EXPECT_EQ(component.code, errorCode(0x80044000));
    EXPECT_EQ(component.text, "An internal error has occurred: cannot use 'integer' type as a 'string'.");
}

TEST_F(MixedSessionEmulatorTest, CardWideFeaturesTouchOnlyTheObjectProtocolCard) {
    httpCard->card.setValue("common/self_test/status", jboe::Object(0));
    httpCard->card.setValue("common/self_test/message", jboe::Object("OK"));
    httpCard->card.setValue("switch/fp_open/enabled", jboe::Object(true));
    // Opening the session has already talked to the Tarlo card, so the log must be emptied for the
    // check at the end to mean anything.
    host.clearLog();

    ImpSwitchSelfTest& selfTest = *session.driver().selfTest;
    ASSERT_EQ(selfTest.Initiate(), 0);
    // Starts at a value the card does not report, so the 0 below must come from the call.
    std::int32_t status = -1;
    std::string message;
    ASSERT_EQ(selfTest.GetStatus(&status, &message), 0);
    EXPECT_EQ(status, 0);
    // Messages are collected as JSON text keyed by slot, and the Tarlo card has no entry in it.
    EXPECT_EQ(message, R"({"205": "OK"})");

    ImpSwitchFpOpen& fpOpen = *session.driver().fpOpen;
    bool enabled = false;
    ASSERT_EQ(fpOpen.get_Enabled(&enabled), 0);
    EXPECT_TRUE(enabled);
    // The number is written to the card's key unchanged, as an integer.
    ASSERT_EQ(fpOpen.put_Detection(1002), 0);
    EXPECT_EQ(httpCard->card.value("switch/fp_open/detection"), jboe::Object(1002));
    EXPECT_TRUE(host.log().empty()) << "the Tarlo card is not asked";
}

} // namespace
