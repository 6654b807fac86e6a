/*
 * Runs coil transfers through a whole ImpSwitch session, from Initialize down to the words an
 * emulated card holds. The cards are served first, the driver is initialized against them, and the
 * relay names and the error port are then put into the model by hand. From there SetRelays on the
 * relay controller leads to the coil write and, with VerifyRelayState on, to the read-back and the
 * port commands. One set of tests uses object cards, and a last test repeats the mismatch over
 * Tarlo.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/session/SessionTestSupport.h"
#include "emulator/CoilCard.h"
#include "emulator/HttpEmulator.h"
#include "emulator/TarloEmulator.h"
#include "emulator/TarloPayload.h"
#include "link/errors/InternalException.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/loading/TestDefinitions.h"
#include "switch/driver/RelayController.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchParallelIOs.h"

namespace {

// A session on two object-protocol cards whose coils the emulator keeps; the second card has an
// error port on board 2.
class ImpSwitchCoilsEmulatorTest : public ::testing::Test {
protected:
    ImpSwitchCoilsEmulatorTest() {
        for (const char* name : {"slot1_1", "slot1_2"}) {
            cards.push_back(std::make_unique<emulator::CoilCard>(2));
            cards.back()->serve(server.addCard(name));
            loadingtest::serveTestDefinition(server.card(name));
        }
    }
    void SetUp() override {
        // Set before Initialize, which runs without a reset and so has to take these coils over
        // instead of opening them.
        cards[0]->setWords({0x3, 0x0});
        ASSERT_EQ(outcomeOf([&] { driver.Initialize(server.host(), false, false, "Cache=false"); }).code, 0);
        model().parallelIOs.push_back(ParallelIOEntry{"err", kParallelIOKindHard, 1, {}, 2});
        driver.parallelIOCollection->items.append(
            std::make_unique<ImpSwitchParallelIO>(&driver, model().parallelIOs[0]));
        // The port is set with 0x4 and cleared with 0x0, under an output mask of 0x4.
        model().verifyOutput = VerifyOutputSelector{0, 0, 0x4, 0x0, 0x4};
        // The tables need an entry for both cards before the one at index 1 can be filled.
        model().images.relayCoils.resize(2);
        model().images.relayComplementCoils.resize(2);
        // Coil 33 is bit 1 of word 1, so closing K1 on the second card shows there as the words
        // 0x0 and 0x2.
        model().images.relayCoils[1] = {{"K1", 33}};
    }
    ImpSwitchState& model() { return *driver.switchState; }
    // The values written to the error port's output, in order.
    std::vector<jboe::Object> portOutputs() const {
        std::vector<jboe::Object> values;
        for (const auto& r : server.requests())
            if (r.method == "PUT" && r.target == "/card/slot1_2/switch/parallel_io/2/output" && r.body)
                values.push_back(*r.body);
        return values;
    }

    // Members are destroyed in reverse order, so the driver goes first, while the server and the
    // cards it talks to still exist.
    emulator::HttpEmulator server;
    std::vector<std::unique_ptr<emulator::CoilCard>> cards;
    ImpSwitch driver;
};

TEST_F(ImpSwitchCoilsEmulatorTest, StartUpWithoutResetReadsTheCoilsOfEveryCard) {
    EXPECT_EQ(model().images.commanded.at(0).words, (std::vector<std::uint32_t>{0x3, 0x0}));
    EXPECT_EQ(model().images.commanded.at(0).firstDirty, -1);
    // Coils 1 and 0 are set in 0x3 and coil 2 is not: bits 0 and 2 of the result, 0x5.
    EXPECT_EQ(driver.GetRelayBits(0, {1, 2, 0}), 0x5);
}

TEST_F(ImpSwitchCoilsEmulatorTest, RelaysMoveOnTheCardThroughTheController) {
    driver.relayController->SetRelays("102!K1", true);
    EXPECT_EQ(cards[1]->words(), (std::vector<std::uint32_t>{0x0, 0x2}));
    EXPECT_EQ(driver.relayController->GetRelayStates("102!K1"), (std::vector<std::int32_t>{603}));
    EXPECT_TRUE(portOutputs().empty()) << "no verification, no port";
}

TEST_F(ImpSwitchCoilsEmulatorTest, VerifiedMismatchDrivesTheErrorPortSetThenClearAndFails) {
    driver.relayController->VerifyRelayState = true;
    // The fault hits the very bit K1 drives, so the coil reads back open after it was closed.
    cards[1]->setReadbackFault(1, 0x2);
    try {
        driver.relayController->SetRelays("102!K1", true);
        ADD_FAILURE() << "a mismatch must fail the write";
    } catch (const InternalException& e) {
        EXPECT_EQ(e.code, errorCode(0x8004441A));
    }
    // The clear follows the set even though the write fails, so the port gives a pulse and does
    // not stay set.
    EXPECT_EQ(portOutputs(), (std::vector<jboe::Object>{jboe::Object(0x4), jboe::Object(0x0)}));
    EXPECT_EQ(model().verifyOutput.state, 2);
    ImpSwitchParallelIO& port = *driver.parallelIOCollection->items.at(0);
    EXPECT_EQ(port.outputEnableMask, 0x4);
}

// The same on a Tarlo card: the port commands go to the card's node with the board number.
TEST(ImpSwitchCoilsTarloEmulatorTest, VerifiedMismatchDrivesTheErrorPortOverTarlo) {
    emulator::TarloEmulator host("127.0.23.1");
    host.setIdentify(3, 0, 1);
    emulator::CoilCard card(1);
    card.serve(host, 3);
    loadingtest::TarloTestCards definitions(host, {3});
    ASSERT_TRUE(host.start());
    ImpSwitch driver;
    ASSERT_EQ(outcomeOf([&] { driver.Initialize(host.address(), false, false, ""); }).code, 0);
    ImpSwitchState& model = *driver.switchState;
    model.parallelIOs.push_back(ParallelIOEntry{"err", kParallelIOKindHard, 0, {}, 2});
    driver.parallelIOCollection->items.append(
        std::make_unique<ImpSwitchParallelIO>(&driver, model.parallelIOs[0]));
    model.verifyOutput = VerifyOutputSelector{0, 0, 0x4, 0x0, 0x4};
    model.images.relayCoils.resize(1);
    model.images.relayComplementCoils.resize(1);
    // Coil 5 is bit 0x20 of word 0, the same bit as in the confidence fault below.
    model.images.relayCoils[0] = {{"K1", 5}};
    driver.relayController->VerifyRelayState = true;
    card.setConfidenceFault(0, 0x20);
    // Without this mask the lost confidence would be ignored and the write would succeed.
    coilStateAt(model.images.readbackAvailable, 0).SetWord(0, 0x20);
    // Drops the traffic of Initialize, so that the port commands found below come from SetRelays.
    host.clearLog();

    try {
        driver.relayController->SetRelays("K1", true);
        ADD_FAILURE() << "a mismatch must fail the write";
    } catch (const InternalException& e) {
        EXPECT_EQ(e.code, errorCode(0x8004441A));
    }
    using emulator::TarloPayload;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> port;
    for (const auto& r : host.log())
        if (r.code == 0x1001A || r.code == 0x1001C) port.emplace_back(r.code, r.payload);
    // Each payload starts with the board number 2. The first code carries 0x4 and then 0x0, the
    // set and clear values, and the second code follows it both times with the mask 0x4.
    const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> expected{
        {0x1001A, TarloPayload().i32(2).i32(0x4)},
        {0x1001C, TarloPayload().i32(2).i32(0x4)},
        {0x1001A, TarloPayload().i32(2).i32(0x0)},
        {0x1001C, TarloPayload().i32(2).i32(0x4)}};
    EXPECT_EQ(port, expected);
    // A mismatch is reported but not undone: the card keeps the coil that was written.
    EXPECT_EQ(card.words(), (std::vector<std::uint32_t>{0x20}));
}

} // namespace
