/*
 * Runs the switch driver against an emulated host with two Tarlo cards and checks which reset and
 * release commands reach them. The fixture hooks both command codes before the host starts; a test
 * then opens the driver, resets, closes or deletes it, and filters the host's request log by code.
 * Comparing slot lists checks the number of requests and their order at once, so a card asked
 * twice fails as surely as one left out.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "core/capabilities/zeltoInherentCapabilityUtility.h"
#include "core/session/SessionTestSupport.h"
#include "emulator/CoilCard.h"
#include "emulator/TarloEmulator.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/loading/TestDefinitions.h"
#include "switch/model/ImpSwitchState.h"

namespace {

constexpr std::uint32_t kReset = 0x7FFF000F;
constexpr std::uint32_t kRelease = 0x7FFF0002;

// Two Tarlo cards, in slots 3 and 5 of one host; both answer reset and release with a status.
class SwitchDriverTarloEmulatorTest : public ::testing::Test {
protected:
    SwitchDriverTarloEmulatorTest() {
        for (int slot : {3, 5}) {
            host.setIdentify(slot, 0, 1);
            emulator::CoilCard(0).serve(host, slot); // answers the coil read-back at start-up
            for (std::uint32_t code : {kReset, kRelease})
                host.setHook(slot, code, [this, slot](const emulator::TarloRequest&) {
                    // The status is read when a request arrives, not when the hook is set, so a
                    // test can open the driver normally and make slot 3 fail afterwards. Slot 5
                    // reports 0 throughout.
                    return emulator::TarloReply::status(slot == 3 ? statusOf3.load() : 0);
                });
        }
        // A fatal assertion cannot be used in a constructor, so the result is kept for each test
        // to assert first.
        started = host.start();
    }

    Outcome initialize(bool reset) {
        return outcomeOf([&] { lib->Initialize(host.address(), false, reset, ""); });
    }
    // The slots that got the command, in the order the host saw them.
    std::vector<int> slotsAsked(std::uint32_t code) const {
        std::vector<int> slots;
        for (const auto& request : host.log())
            if (request.code == code) slots.push_back(request.slot);
        return slots;
    }

    emulator::TarloEmulator host{"127.0.13.1"};
    loadingtest::TarloTestCards cards{host, {3, 5}};
    bool started = false;
    std::atomic<std::int32_t> statusOf3{0};
    // Declared after the host and therefore destroyed before it, so a release sent while the
    // driver is being deleted still finds the host there.
    std::unique_ptr<LibSwitch> lib{LibSwitch::Create()};
};

TEST_F(SwitchDriverTarloEmulatorTest, StartUpResetsAndCloseReleasesEveryCard) {
    ASSERT_TRUE(started);
    ASSERT_EQ(initialize(true).code, 0);
    const ImpSwitch& driver = static_cast<ImpSwitch&>(*lib);
    ASSERT_EQ(driver.switchState->modules.size(), 2u);
    EXPECT_EQ(driver.switchState->modules[0].transport, kTransportTarlo);
    EXPECT_EQ(slotsAsked(kReset), (std::vector<int>{3, 5}));
    EXPECT_TRUE(slotsAsked(kRelease).empty());

    EXPECT_EQ(lib->Close(), 0);
    EXPECT_EQ(slotsAsked(kRelease), (std::vector<int>{3, 5}));
}

TEST_F(SwitchDriverTarloEmulatorTest, StartUpWithoutResetSendsNoReset) {
    ASSERT_TRUE(started);
    ASSERT_EQ(initialize(false).code, 0);
    EXPECT_TRUE(slotsAsked(kReset).empty());
}

TEST_F(SwitchDriverTarloEmulatorTest, ResetAsksEveryCardAndRaisesTheFailure) {
    ASSERT_TRUE(started);
    ASSERT_EQ(initialize(false).code, 0);
    // Set only after the driver is open, so the failure belongs to the explicit reset and not to
    // start-up.
    statusOf3 = errorCode(0x80047059);
    const Outcome outcome = outcomeOf([&] { lib->Utility->Reset(); });
    EXPECT_EQ(outcome.code, errorCode(0x80047059));
    EXPECT_EQ(outcome.text, "Slot 3: Unexpected response from instrument.") << "the text names the card";
    EXPECT_EQ(slotsAsked(kReset), (std::vector<int>{3, 5})) << "the later card is still asked";
}

TEST_F(SwitchDriverTarloEmulatorTest, DeletingAnOpenSessionReleasesTheCards) {
    ASSERT_TRUE(started);
    ASSERT_EQ(initialize(false).code, 0);
    // No Close comes first: the destructor alone has to send the release to both cards.
    lib.reset();
    EXPECT_EQ(slotsAsked(kRelease), (std::vector<int>{3, 5}));
}

} // namespace
