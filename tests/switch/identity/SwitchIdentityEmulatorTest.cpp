/*
 * Reads the identity and runs the self-test through the public interface of a complete switch
 * driver, once simulated and once against an emulated HTTP card. The simulated case shows that
 * model and manufacturer come from the switch state; the card case shows how slots are labelled,
 * how a malformed model is reported and how a self-test that never ends is cut off.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/capabilities/zeltoInherentCapabilityIdentity.h"
#include "core/capabilities/zeltoInherentCapabilityUtility.h"
#include "core/session/SessionTestSupport.h"
#include "emulator/HttpEmulator.h"
#include "emulator/IdentityCard.h"
#include "emulator/SelfTestCard.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/ImpSwitchIdentity.h"
#include "switch/driver/ImpSwitchUtility.h"
#include "switch/model/ImpSwitchState.h"

namespace {

// The identity and the self-test as the COM layer reaches them, on a whole switch driver object.
class SwitchIdentityEmulatorTest : public ::testing::Test {
protected:
    void open(const std::string& resource, const std::string& options) {
        const Outcome outcome = outcomeOf([&] { lib->Initialize(resource, false, false, options); });
        ASSERT_EQ(outcome.code, 0) << outcome.text;
    }
    ImpSwitch& driver() { return static_cast<ImpSwitch&>(*lib); }
    // Takes a pointer to any text getter of the identity interface and expects it to succeed; a
    // getter that should fail is called through outcomeOf instead.
    std::string read(std::int32_t (zeltoInherentCapabilityIdentity::*getter)(std::string&)) {
        std::string value;
        EXPECT_EQ((lib->Identity->*getter)(value), 0);
        return value;
    }
    Outcome selfTest() {
        Outcome result;
        const Outcome call = outcomeOf([&] { lib->Utility->SelfTest(result.code, result.text); });
        // A self-test can fail in two ways: the call itself raises an error, or it succeeds and
        // hands back a code and text. A raised error takes precedence, because the result was then
        // not filled in reliably.
        return call.code != 0 ? call : result;
    }

    emulator::HttpEmulator server{"127.0.19.1"};
    std::unique_ptr<LibSwitch> lib{LibSwitch::Create()};
};

TEST_F(SwitchIdentityEmulatorTest, SimulatedDriverReportsTheDefinitionsAndPassesItsSelfTest) {
    open("127.0.0.1", "Simulate=true, DriverSetup=slots=(1)");
    // What the module definition loader records for the card.
    driver().switchState->modelBySlot[1] = "SIM-MATRIX";
    driver().switchState->manufacturerBySlot[1] = "Test maker";

    EXPECT_EQ(read(&zeltoInherentCapabilityIdentity::get_InstrumentModel), "(1)SIM-MATRIX");
    EXPECT_EQ(read(&zeltoInherentCapabilityIdentity::get_InstrumentManufacturer), "(1)Test maker");
    EXPECT_EQ(read(&zeltoInherentCapabilityIdentity::get_InstrumentFirmwareRevision),
              "Not available while simulating");
    const Outcome outcome = selfTest();
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.text, "Self Test Passed");
}

TEST_F(SwitchIdentityEmulatorTest, ObjectCardsThroughTheDriver) {
    emulator::ObjectIdentity slot3;
    slot3.version = "1.2.3";
    slot3.model = 5; // a model that is not a text
    // The card must be added and scripted before the driver opens and reads from it.
    emulator::setIdentity(server.addCard("slot1_3"), slot3);
    emulator::ObjectSelfTest busy;
    busy.neverFinishes = true;
    emulator::scriptSelfTest(server.card("slot1_3"), busy);
    open(server.host(), "Cache=false");

    // Card slot1_3 appears as slot 103, and the firmware text is a JSON object keyed by that
    // number.
    EXPECT_EQ(read(&zeltoInherentCapabilityIdentity::get_InstrumentFirmwareRevision), R"({"103": "1.2.3"})");
    std::string model;
    const Outcome inconsistent = outcomeOf([&] { lib->Identity->get_InstrumentModel(model); });
    // Only the model is malformed, so reading it fails while the firmware revision above stays
    // readable.
    EXPECT_EQ(inconsistent.code, errorCode(0x80044050));
    EXPECT_EQ(inconsistent.text, "Virtual instrument not consistent across slots.");

    auto& utility = static_cast<ImpSwitchUtility&>(*lib->Utility);
    // The card never reports an end, so the waiting times are cut to milliseconds to reach the
    // deadline quickly. They belong to the implementation class, hence the cast, and must be set
    // before the self-test starts.
    utility.selfTestTiming = {std::chrono::milliseconds(10), std::chrono::milliseconds(2)};
    const Outcome deadline = selfTest();
    // Its text is a switch-class message, registered by the product hooks.
    EXPECT_EQ(deadline.code, errorCode(0x80042016));
}

} // namespace
