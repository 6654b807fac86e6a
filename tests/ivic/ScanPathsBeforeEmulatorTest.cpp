// The paths made before a scan, by mode, on the card of sourcebus.dcf (R1 and R2 reach C1 and C2
// over the bus X, a configuration channel, and C3 directly; word 0 holds K1X, KX1 and K13, word 1
// K2X, KX2 and K23): both break modes start from an image with those paths released, so entry 1 may
// route through the bus that one of them held; mode None keeps them, and an entry whose route one
// of them holds is refused saying so. Simulated, over HTTP and over Tarlo.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ZeltoSwitch.h"
#include "ivic/SessionCardsFixture.h"

namespace {

using sessioncards::Form;
using sessioncards::lastError;

constexpr std::uint32_t kK1X = 1u << 0, kKX1 = 1u << 1, kK2X = 1u << 3, kKX2 = 1u << 4, kK23 = 1u << 5;
constexpr ViStatus kNoExplicitPath = static_cast<ViStatus>(0xBFFA2008);

class ScanPathsBeforeEmulatorTest : public sessioncards::SessionCardsFixture {
protected:
    void SetUp() override {
        serve("sourcebus.dcf");
        if (HasFatalFailure()) return;
        // The meter's path to C1 runs over the bus: R1-X-C1.
        ASSERT_EQ(ZeltoSwitch_Connect(vi, name("R1").c_str(), name("C1").c_str()), VI_SUCCESS)
            << lastError(vi);
        ASSERT_EQ(held(), kK1X | kKX1);
    }
    // The entries with every channel named with its slot.
    std::string list(const std::string& entries) const {
        return std::regex_replace(entries, std::regex("[RC][0-9]|X"), name("$&"));
    }
    void configure(const std::string& entries, ViInt32 mode) {
        ASSERT_EQ(ZeltoSwitch_ConfigureScanListEx(vi, list(entries).c_str(), mode), VI_SUCCESS)
            << lastError(vi);
        ASSERT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, 0.0, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC,
                                                     ZELTOSWITCH_VAL_ADVANCED_OUTPUT_NONE),
                  VI_SUCCESS)
            << lastError(vi);
    }
    // K1X, KX1, K13 as bits 0 to 2, K2X, KX2, K23 as bits 3 to 5: on a card what it holds, simulated
    // what the driver commands.
    std::uint32_t held() {
        if (!GetParam().simulated) {
            const std::vector<std::uint32_t> words = coils().words();
            return (words.at(0) & 7u) | (words.at(1) & 7u) << 3;
        }
        return commandedClosed({"K1X", "KX1", "K13", "K2X", "KX2", "K23"});
    }
    ViStatus getPath(const char* a, const char* b) {
        char text[256] = "";
        return ZeltoSwitch_GetPath(vi, name(a).c_str(), name(b).c_str(), sizeof text, text);
    }
};

// The meter moves from C1 to C2 over the bus its path held, then the supply takes C3. Trigger 1
// opens X-C1 and closes X-C2 in one write, R1-X staying closed; a simulated session holds at once
// what the list leaves at its end.
TEST_P(ScanPathsBeforeEmulatorTest, BothBreakModesRouteEntry1ThroughTheBusAPathBeforeTheScanHeld) {
    const struct {
        const char* name;
        ViInt32 mode;
        std::uint32_t afterTrigger2;
    } modes[] = {
        {"break before make", ZELTOSWITCH_VAL_SCAN_MODE_BREAK_BEFORE_MAKE, 0},
        {"break after make", ZELTOSWITCH_VAL_SCAN_MODE_BREAK_AFTER_MAKE, kK23},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        if (getPath("R1", "C1") != VI_SUCCESS) {
            ASSERT_EQ(ZeltoSwitch_Connect(vi, name("R1").c_str(), name("C1").c_str()), VI_SUCCESS)
                << lastError(vi);
        }
        configure("R1->X->C2;R2->C3", m.mode);
        ASSERT_EQ(ZeltoSwitch_InitiateScan(vi), VI_SUCCESS) << lastError(vi);
        if (!GetParam().simulated) {
            EXPECT_EQ(held(), kK1X | kKX1) << "nothing moves before trigger 1";
            ASSERT_EQ(ZeltoSwitch_SendSoftwareTrigger(vi), VI_SUCCESS) << lastError(vi);
            EXPECT_EQ(held(), kK1X | kKX2) << "trigger 1";
            ASSERT_EQ(ZeltoSwitch_SendSoftwareTrigger(vi), VI_SUCCESS) << lastError(vi);
            EXPECT_EQ(ZeltoSwitch_WaitForScanComplete(vi, 3000), VI_SUCCESS) << lastError(vi);
        }
        EXPECT_EQ(held(), m.afterTrigger2);
        EXPECT_EQ(getPath("R1", "C1"), kNoExplicitPath) << "released for the scan";
        EXPECT_EQ(getPath("R2", "C3"), m.afterTrigger2 ? VI_SUCCESS : kNoExplicitPath);
        ASSERT_EQ(ZeltoSwitch_DisconnectAll(vi), VI_SUCCESS) << lastError(vi);
        EXPECT_EQ(held(), 0u);
    }
}

// Mode None keeps the path: an entry routed over the bus it holds is refused, and the text says which
// path holds the route; the card played nothing and the path stays. A route that no relay gives is
// refused with the routing model's text and its entry alone.
TEST_P(ScanPathsBeforeEmulatorTest, ModeNoneKeepsThePathsMadeBeforeTheScanAndTheRefusalSaysSo) {
    const std::string kept = "; in scan mode None the path " + name("R1") + "->" + name("C1") +
                             " made before the scan stays made, and it holds this entry's route)";
    const struct {
        const char* entries;
        ViStatus code;
        std::string text;
    } cases[] = {
        {"R1->X->C2", static_cast<ViStatus>(0xBFFA2013),
         "The path contains a leg with two channels that cannot be directly connected. (Scan list entry: 1" +
             kept},
        {"R2->C3;R1->C2", static_cast<ViStatus>(0xBFFA2011),
         "No path was found between the two channels. (Scan list entry: 2" + kept},
        {"R2->X->C3", static_cast<ViStatus>(0xBFFA2013),
         "The path contains a leg with two channels that cannot be directly connected. (Scan list entry: 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        configure(c.entries, ZELTOSWITCH_VAL_SCAN_MODE_NONE);
        EXPECT_EQ(ZeltoSwitch_InitiateScan(vi), c.code);
        EXPECT_EQ(lastError(vi), "ZeltoSwitch: " + c.text);
        if (!GetParam().simulated) {
            EXPECT_EQ(scan().starts(), 0) << "no start reached the card";
        }
        EXPECT_EQ(held(), kK1X | kKX1);
        EXPECT_EQ(getPath("R1", "C1"), VI_SUCCESS) << lastError(vi);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ScanPathsBeforeEmulatorTest,
                         ::testing::Values(Form{"Simulated", false, "", true},
                                           Form{"ObjectProtocol", false, ""},
                                           Form{"Tarlo", true, "127.0.117.3"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
