// Disable leaves the cards quiescent and the driver's copy of them true: every relay opens on the
// card (also one closed behind the driver's back), the paths are forgotten, a scan that runs is
// stopped first, and a card whose front-panel-open signal holds its relays open keeps the open
// words for the next write. On the card emulator's 2 x 3 matrix (relay Kij joins row Ri to column
// Cj, on coil bits 0 to 5), over HTTP and over Tarlo.
#include <gtest/gtest.h>

#include <algorithm>

#include "ZeltoSwitch.h"
#include "ivic/SessionCardsFixture.h"

namespace {

constexpr ViStatus kNoExplicitPath = static_cast<ViStatus>(0xBFFA2008);
constexpr std::int32_t kFrontPanelOpen = static_cast<std::int32_t>(0x80018025);
constexpr std::uint32_t kWriteCoils = 0x1002A;
constexpr std::uint32_t kK11 = 1u << 0, kK13 = 1u << 2, kK22 = 1u << 4;

using sessioncards::Form;
using sessioncards::lastError;

class DisableEmulatorTest : public sessioncards::SessionCardsFixture {
protected:
    void SetUp() override { serve("matrix.dcf"); }

    ViStatus connect(const char* a, const char* b) {
        return ZeltoSwitch_Connect(vi, name(a).c_str(), name(b).c_str());
    }
    // Coil writes the Tarlo card was sent, taken or not.
    std::size_t coilWrites() const {
        const auto log = host->log();
        return static_cast<std::size_t>(std::count_if(
            log.begin(), log.end(), [](const emulator::TarloRequest& r) { return r.code == kWriteCoils; }));
    }
    ViStatus getPath(const char* a, const char* b) {
        char text[256] = "";
        return ZeltoSwitch_GetPath(vi, name(a).c_str(), name(b).c_str(), sizeof text, text);
    }
};

TEST_P(DisableEmulatorTest, DisableOpensEveryRelayOnTheCardAndForgetsThePaths) {
    ASSERT_EQ(connect("R1", "C1"), VI_SUCCESS) << lastError(vi);
    ASSERT_EQ(connect("R2", "C2"), VI_SUCCESS) << lastError(vi);
    // Another session's relay, which this one does not know of.
    coils().setWords({kK11 | kK22 | kK13});
    ASSERT_EQ(ZeltoSwitch_Disable(vi), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(closed(), 0u);
    EXPECT_EQ(getPath("R1", "C1"), kNoExplicitPath);
    EXPECT_EQ(getPath("R2", "C2"), kNoExplicitPath);
    ASSERT_EQ(connect("R2", "C2"), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(closed(), kK22) << "the next write closes its own relay alone";
}

TEST_P(DisableEmulatorTest, DisableStopsAScanThatWaitsForItsTrigger) {
    const std::string list = name("R1") + "->" + name("C1") + ";" + name("R2") + "->" + name("C2");
    ASSERT_EQ(ZeltoSwitch_ConfigureScanListEx(vi, list.c_str(), ZELTOSWITCH_VAL_SCAN_MODE_BREAK_AFTER_MAKE),
              VI_SUCCESS)
        << lastError(vi);
    ASSERT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, 0.0, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC,
                                                 ZELTOSWITCH_VAL_ADVANCED_OUTPUT_NONE),
              VI_SUCCESS)
        << lastError(vi);
    ASSERT_EQ(ZeltoSwitch_InitiateScan(vi), VI_SUCCESS) << lastError(vi);
    ASSERT_EQ(ZeltoSwitch_SendSoftwareTrigger(vi), VI_SUCCESS) << lastError(vi);
    ASSERT_EQ(closed(), kK11);
    ASSERT_EQ(ZeltoSwitch_Disable(vi), VI_SUCCESS) << lastError(vi);
    EXPECT_FALSE(scan().scanning());
    EXPECT_FALSE(scanning());
    EXPECT_EQ(closed(), 0u);
    EXPECT_EQ(getPath("R1", "C1"), kNoExplicitPath);
    ASSERT_EQ(connect("R2", "C2"), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(closed(), kK22);
}

// With the front-panel-open signal active the card holds its relays open and refuses the write:
// Disable has done its work, and the open image goes out with the next write once the signal drops.
TEST_P(DisableEmulatorTest, DisableWithTheFrontPanelOpenSendsTheOpenImageAtTheNextWrite) {
    if (!GetParam().tarlo) GTEST_SKIP() << "only a Tarlo card answers a coil write with a status";
    ASSERT_EQ(connect("R1", "C1"), VI_SUCCESS) << lastError(vi);
    coils().setWriteStatus(kFrontPanelOpen);
    const std::size_t writes = coilWrites();
    EXPECT_EQ(ZeltoSwitch_Disable(vi), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(coilWrites(), writes + 1) << "Disable sent the open image, which the card refused";
    EXPECT_EQ(getPath("R1", "C1"), kNoExplicitPath);
    coils().setWriteStatus(0);
    ASSERT_EQ(connect("R2", "C2"), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(closed(), kK22);
}

INSTANTIATE_TEST_SUITE_P(Forms, DisableEmulatorTest,
                         ::testing::Values(Form{"ObjectProtocol", false, ""},
                                           Form{"Tarlo", true, "127.0.90.1"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
