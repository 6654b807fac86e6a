/*
 * Checks the life of a switch driver object, nearly all of it in simulated sessions: how its parts
 * are wired, what opening loads, what reset, disable and close change, and which calls are
 * refused. Tests act through the public interface and then look into the shared switch state
 * behind it, often after planting values there that the call must clear or keep. Each test gets a
 * new driver object, but a session must be opened before most calls, and the object can be opened
 * again after a close.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "core/capabilities/zeltoInherentCapabilityDriverOperation.h"
#include "core/capabilities/zeltoInherentCapabilityUtility.h"
#include "core/session/SessionTestSupport.h"
#include "link/device/ClientManager.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/ImpSwitchUtility.h"
#include "switch/loading/TestDefinitions.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchChannels.h"
#include "switch/parts/ImpSwitchInstrumentSpecific.h"
#include "switch/parts/ImpSwitchScan.h"

namespace {

// Gives two cards of different kinds, so that tests can tell module index 0 (slot 3) from index 1
// (slot 5).
constexpr const char* kSimulated = "Simulate=true, DriverSetup=slots=(3=mux,5=matrix)";

class SwitchDriverTest : public ::testing::Test {
protected:
    SwitchDriverTest() { loadingtest::useTestDefinitionFolder(); }
    // Valid only while lib holds an object; the cast opens up the state and parts that the public
    // interface does not show.
    ImpSwitch& driver() { return static_cast<ImpSwitch&>(*lib); }
    Outcome initialize(bool reset = true, const std::string& options = kSimulated) {
        return outcomeOf([&] { lib->Initialize("127.0.0.1", false, reset, options); });
    }
    bool initialized() {
        bool val = false;
        EXPECT_EQ(lib->Initialized.get(val), 0);
        return val;
    }

    std::unique_ptr<LibSwitch> lib{LibSwitch::Create()};
};

TEST_F(SwitchDriverTest, CreateWiresEveryCapabilityToOneCore) {
    ASSERT_NE(lib->Utility, nullptr);
    ASSERT_NE(lib->DriverOperation, nullptr);
    ASSERT_NE(lib->Identity, nullptr);
    ASSERT_NE(lib->Channels, nullptr);
    ASSERT_NE(lib->Path, nullptr);
    ASSERT_NE(lib->Scan, nullptr);
    ASSERT_NE(lib->InstrumentSpecific, nullptr);
    EXPECT_TRUE(lib->Initialized.readOnly());
    ImpSwitch& d = driver();
    // The cast selects the base-class part of the driver object, whose address may differ from
    // that of the whole object.
    EXPECT_EQ(d.switchState->core, static_cast<ImpZeltoInherent*>(&d));
    ASSERT_NE(d.switchState->topology, nullptr);
    const ImpSwitchInstrumentSpecific& specific = d.instrumentSpecific();
    // The instrument-specific part must point to the same objects as the driver, otherwise a
    // change made through one would not be seen through the other.
    EXPECT_EQ(specific.attenuatorCollection, d.attenuatorCollection);
    EXPECT_EQ(specific.parallelIOCollection, d.parallelIOCollection);
    EXPECT_EQ(specific.selfTest, d.selfTest);
    EXPECT_EQ(specific.fpOpen, d.fpOpen);
    EXPECT_FALSE(d.disableInUseCheck);
    EXPECT_FALSE(initialized());
}

TEST_F(SwitchDriverTest, SimulatedSessionOpensResetsDisablesAndCloses) {
    ASSERT_EQ(initialize().code, 0);
    EXPECT_TRUE(initialized());
    ImpSwitch& d = driver();
    ASSERT_EQ(d.switchState->modules.size(), 2u);
    EXPECT_EQ(d.switchState->modules[0].slot, 3);
    EXPECT_EQ(d.switchState->modules[1].slot, 5);
    EXPECT_EQ(d.switchState->modules[1].transport, kTransportTarlo);
    EXPECT_EQ(d.switchState->modules[1].path, "SIM0/5/switch/");
    // With two cards a bare name would be ambiguous, so there is no default prefix; a session with
    // one card gets one, such as "3!".
    EXPECT_EQ(d.switchState->singleModulePrefix, "");

    EXPECT_EQ(lib->Utility->Reset(), 0);
    EXPECT_EQ(lib->Utility->ResetWithDefaults(), 0);
    EXPECT_EQ(lib->Utility->Disable(), 0);
    bool simulate = false;
    lib->DriverOperation->get_Simulate(simulate);
    EXPECT_TRUE(simulate) << "a reset with defaults keeps the session simulated";

    EXPECT_EQ(lib->Close(), 0);
    EXPECT_FALSE(initialized());
    EXPECT_TRUE(d.switchState->modules.empty());
    // After Close the call raises the not-connected error through outcomeOf instead of returning a
    // code, the same error as before the first open.
    EXPECT_EQ(outcomeOf([&] { lib->Utility->Reset(); }).code, errorCode(0x8004701D));
    EXPECT_EQ(initialize(false).code, 0) << "the object opens again";
}

TEST_F(SwitchDriverTest, ResetRestoresScanSettingsAndDefaultsLeaveRelayMode) {
    ASSERT_EQ(initialize().code, 0);
    ImpSwitch& d = driver();
    ImpSwitchScan& scan = d.scan();
    // Most values planted here differ from what a reset should leave, so an untouched field shows
    // up. The fields continuous and repeat are planted for the opposite reason: they must survive.
    scan.list = "1!a->1!b";
    scan.delay = 5.0;
    scan.mode = 0;
    scan.input = 7;
    scan.advancedOutput = 3;
    scan.continuous = true;
    scan.repeat = 4;
    scan.scanEntries.push_back(ScanEntry{});
    d.switchState->relayLevelMode = true;
    d.switchState->verifyOutput.state = 1;

    EXPECT_EQ(lib->Utility->Reset(), 0);
    EXPECT_TRUE(scan.list.empty());
    EXPECT_EQ(scan.delay, 0.0);
    // The scan mode and input do not go back to zero: a reset leaves 2 and 1, while the delay and
    // the advanced output become 0.
    EXPECT_EQ(scan.mode, 2);
    EXPECT_EQ(scan.input, 1);
    EXPECT_EQ(scan.advancedOutput, 0);
    EXPECT_TRUE(scan.scanEntries.empty());
    EXPECT_TRUE(scan.continuous) << "kept";
    EXPECT_EQ(scan.repeat, 4) << "kept";
    EXPECT_EQ(d.switchState->verifyOutput.state, 0);
    EXPECT_TRUE(d.switchState->relayLevelMode) << "a plain reset keeps the mode";

    // The mode was still on after the plain reset, so its change to false can only come from the
    // reset with defaults.
    EXPECT_EQ(lib->Utility->ResetWithDefaults(), 0);
    EXPECT_FALSE(d.switchState->relayLevelMode);
}

TEST_F(SwitchDriverTest, LockingIsRefusedByName) {
    for (const auto& [call, name] :
         {std::pair<std::function<void()>, const char*>{[&] { lib->Utility->LockObject(); }, "LockObject"},
          std::pair<std::function<void()>, const char*>{[&] { lib->Utility->UnlockObject(); },
                                                        "UnlockObject"}}) {
        // Without a session the connection check answers first; only on an open session does the
        // caller learn that locking is unsupported.
        EXPECT_EQ(outcomeOf(call).code, errorCode(0x8004701D)) << name;
        ASSERT_EQ(initialize().code, 0);
        const Outcome outcome = outcomeOf(call);
        EXPECT_EQ(outcome.code, errorCode(0x80047011));
        EXPECT_EQ(outcome.text, std::string("Does not support this class-compliant feature: method "
                                            "ImpZeltoInherentCapabilityUtility::") +
                                    name + ".");
        // Ends the session so that the next method in the list also starts unconnected.
        lib->Close();
    }
}

TEST_F(SwitchDriverTest, ErrorQueryOfTarloCardsAlone) {
    ASSERT_EQ(initialize().code, 0);
    // Starts at -1 so that the expected 0 proves the call wrote the code.
    std::int32_t code = -1;
    std::string text;
    EXPECT_EQ(lib->Utility->ErrorQuery(code, text), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(text, "Success");
}

TEST_F(SwitchDriverTest, DisableOpensTheModelInMemory) {
    ASSERT_EQ(initialize().code, 0);
    ImpSwitchState& model = *driver().switchState;
    // The images are indexed by module, not by slot: element 1 belongs to the card in slot 5.
    // Commanded bits 0xF0 and open bits 0x5 share no bit, so after Disable the equality below
    // holds only if the open pattern replaced the commanded one, not if the two were merged.
    model.images.open = {CoilStateBits{}, CoilStateBits{}};
    model.images.open[1].SetWord(0, 0x5);
    model.images.commanded = {CoilStateBits{}, CoilStateBits{}};
    model.images.commanded[1].SetWord(0, 0xF0);
    model.verifyOutput.state = 2;
    EXPECT_EQ(lib->Utility->Disable(), 0);
    EXPECT_EQ(model.images.commanded[1].words, model.images.open[1].words);
    EXPECT_EQ(model.verifyOutput.state, 0);
}

TEST_F(SwitchDriverTest, CloseForgetsTheRelaysAndCardsOfTheSession) {
    ASSERT_EQ(initialize().code, 0);
    // The reference is used again after Close, which empties the state but keeps the object
    // itself.
    ImpSwitchState& model = *driver().switchState;
    model.images.relayCoils = {{{"k1", 3}}};
    model.images.relayComplementCoils = {{{"k1", 4}}};
    model.manufacturerBySlot[3] = "maker";
    model.modelBySlot[3] = "model";
    // Index 0 would be a real entry in the port list, so Close has to set it to -1, which can
    // never be one.
    model.verifyOutput.portIndex = 0;
    model.parallelIOs.push_back(ParallelIOEntry{"p0", kParallelIOKindHard, 0, {}, 1});
    ASSERT_EQ(lib->Close(), 0);
    EXPECT_TRUE(model.images.relayCoils.empty());
    EXPECT_TRUE(model.images.relayComplementCoils.empty());
    EXPECT_TRUE(model.manufacturerBySlot.empty());
    EXPECT_TRUE(model.modelBySlot.empty());
    EXPECT_TRUE(model.parallelIOs.empty());
    EXPECT_EQ(model.verifyOutput.portIndex, -1);
}

TEST_F(SwitchDriverTest, SingleCardSessionQualifiesNames) {
    ASSERT_EQ(initialize(true, "Simulate=true, DriverSetup=slots=(3=mux)").code, 0);
    EXPECT_EQ(driver().switchState->singleModulePrefix, "3!");
    // Spaces around the name are dropped before the prefix is added: " k1 " becomes "3!k1".
    EXPECT_EQ(driver().QualifyName(" k1 "), "3!k1");
}

TEST_F(SwitchDriverTest, SimulatedCardsOfOtherMainframesKeepTheSlotNumbersTheyWereGiven) {
    const struct {
        const char* slots;
        // Slot numbers stay as written, even above 100, and a range such as 301-302 gives one card
        // per number. Comparing whole maps catches a missing or additional slot as well as a wrong
        // model.
        std::map<std::int32_t, std::string> models; // slot number -> model of the loaded definition
    } cases[] = {
        {"(101=mux,201=matrix)", {{101, "MUX-2W4"}, {201, "MTX-2X3"}}},
        {"(101=mux)", {{101, "MUX-2W4"}}},
        {"(3=matrix,204=mux)", {{3, "MTX-2X3"}, {204, "MUX-2W4"}}},
        {"(301-302=mux)", {{301, "MUX-2W4"}, {302, "MUX-2W4"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slots);
        ASSERT_EQ(initialize(true, std::string("Simulate=true, DriverSetup=slots=") + c.slots).code, 0);
        std::map<std::int32_t, std::string> loaded;
        // Using at() makes a module without a recorded model fail by exception instead of quietly
        // adding an empty name.
        for (const ModuleEntry& module : driver().switchState->modules)
            loaded[module.slot] = driver().switchState->modelBySlot.at(module.slot);
        EXPECT_EQ(loaded, c.models);
        // The same driver object serves the next case, so its session has to end here.
        EXPECT_EQ(lib->Close(), 0);
    }
}

TEST_F(SwitchDriverTest, DeletingAnObjectThatNeverOpenedSendsNothing) {
    // The check is that destruction finishes without a crash or an escaping exception although no
    // session ever existed.
    lib.reset();
    SUCCEED();
}

} // namespace
