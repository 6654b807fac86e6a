// Disable leaves the cards quiescent and the driver's copy of them true: every relay opens on the
// card (also one closed behind the driver's back), the paths are forgotten, a scan that runs is
// stopped first, and a card whose front-panel-open signal holds its relays open keeps the open
// words for the next write. On the card emulator's 2 x 3 matrix (relay Kij joins row Ri to column
// Cj, on coil bits 0 to 5), over HTTP and over Tarlo.
#include <gtest/gtest.h>

#include <algorithm>

#include "ZeltoSwitch.h"
#include "emulator/SessionCard.h"
#include "ivic/SessionCardsFixture.h"

namespace {

constexpr ViStatus kNoExplicitPath = static_cast<ViStatus>(0xBFFA2008);
constexpr std::int32_t kFrontPanelOpen = static_cast<std::int32_t>(0x80018025);
constexpr std::uint32_t kWriteCoils = 0x1002A;
constexpr std::uint32_t kK11 = 1u << 0, kK13 = 1u << 2, kK22 = 1u << 4;
// The status a Tarlo card answers a command it refuses (0x80018018 "Board index is invalid."), the
// C status it reaches the program as, and what the driver makes of an HTTP card's 500.
constexpr std::int32_t kCardRefusal = static_cast<std::int32_t>(0x80018018);
constexpr ViStatus kRefusedStatus = static_cast<ViStatus>(0x80000000);
constexpr ViStatus kNetworkError = static_cast<ViStatus>(0xBFFA51B0);

// A card's refusal of one step of the emergency stop: the Tarlo command, or the object path and
// method of an HTTP card.
struct StopFault {
    const char* name;
    std::uint32_t tarloCommand;
    const char* objectPath;
    const char* method;
    bool cardStops; // the card's scan ends all the same (the clear after a refused abort, or only
                    // the question failed)
};
constexpr StopFault kStopFaults[] = {
    {"a refused abort", emulator::scan_command::kAbort, "switch/scan/abort", "PUT", true},
    {"a failed scanning query", emulator::scan_command::kScanning, "switch/scan/scanning", "GET", true},
};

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
    // A software-triggered list whose first entry closed K11 on the card.
    void scanHoldingK11() {
        const std::string list = name("R1") + "->" + name("C1") + ";" + name("R2") + "->" + name("C2");
        ASSERT_EQ(
            ZeltoSwitch_ConfigureScanListEx(vi, list.c_str(), ZELTOSWITCH_VAL_SCAN_MODE_BREAK_AFTER_MAKE),
            VI_SUCCESS)
            << lastError(vi);
        ASSERT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, 0.0, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC,
                                                     ZELTOSWITCH_VAL_ADVANCED_OUTPUT_NONE),
                  VI_SUCCESS)
            << lastError(vi);
        ASSERT_EQ(ZeltoSwitch_InitiateScan(vi), VI_SUCCESS) << lastError(vi);
        ASSERT_EQ(ZeltoSwitch_SendSoftwareTrigger(vi), VI_SUCCESS) << lastError(vi);
        ASSERT_EQ(closed(), kK11);
    }
    void refuse(const StopFault& fault) {
        if (GetParam().tarlo) {
            scan().setStatus(fault.tarloCommand, kCardRefusal);
            return;
        }
        emulator::HttpScript script;
        script.method = fault.method;
        script.status = 500;
        http->script("/card/" + emulator::objectCardName(101) + "/" + fault.objectPath, script);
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
    ASSERT_NO_FATAL_FAILURE(scanHoldingK11());
    ASSERT_EQ(ZeltoSwitch_Disable(vi), VI_SUCCESS) << lastError(vi);
    EXPECT_FALSE(scan().scanning());
    EXPECT_FALSE(scanning());
    EXPECT_EQ(closed(), 0u);
    EXPECT_EQ(getPath("R1", "C1"), kNoExplicitPath);
    ASSERT_EQ(connect("R2", "C2"), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(closed(), kK22);
}

// An emergency stop: a card that refuses to stop its scan, or cannot say whether it scans, keeps
// neither itself nor the model from being opened; the failure is answered afterwards, naming the card.
TEST_P(DisableEmulatorTest, DisableOpensEveryRelayWhateverACardAnswers) {
    for (const StopFault& fault : kStopFaults) {
        SCOPED_TRACE(fault.name);
        serve("matrix.dcf");
        ASSERT_NO_FATAL_FAILURE(scanHoldingK11());
        refuse(fault);
        const ViStatus status = ZeltoSwitch_Disable(vi);
        EXPECT_EQ(status, GetParam().tarlo ? kRefusedStatus : kNetworkError);
        const std::string text = lastError(vi);
        EXPECT_NE(text.find(GetParam().tarlo ? "Slot 3: " : "Slot 101: "), std::string::npos) << text;
        EXPECT_EQ(closed(), 0u) << "every relay opens on the card";
        EXPECT_EQ(scan().scanning(), !fault.cardStops);
        // A card that still scans keeps the guards asking; one that stopped leaves no path.
        if (fault.cardStops) {
            EXPECT_EQ(getPath("R1", "C1"), kNoExplicitPath);
        }
    }
}

// A list left waiting for its trigger on a card that cannot say whether it scans (its scanning query
// fails): a session opened without reset takes the card as not scanning, yet its emergency stop
// stops it all the same, without an answer to the question, so no later trigger plays the list.
TEST_P(DisableEmulatorTest, DisableStopsACardThatCouldNotSayAtTheOpenWhetherItScans) {
    const StopFault& question = kStopFaults[1];
    ASSERT_NO_FATAL_FAILURE(scanHoldingK11());
    refuse(question);
    ViSession other = VI_NULL;
    ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, VI_FALSE, "", &other), VI_SUCCESS)
        << lastError(VI_NULL);
    ViBoolean on = VI_TRUE;
    EXPECT_EQ(ZeltoSwitch_IsScanning(other, &on), VI_SUCCESS) << lastError(other);
    EXPECT_EQ(on, VI_FALSE) << "a card that cannot say counts as not scanning";
    EXPECT_EQ(ZeltoSwitch_Disable(other), VI_SUCCESS) << lastError(other);
    EXPECT_FALSE(scan().scanning());
    EXPECT_EQ(closed(), 0u);
    // The card answers again: the session that started the list finds it stopped, and its trigger
    // closes nothing.
    if (GetParam().tarlo)
        scan().setStatus(question.tarloCommand, 0);
    else
        http->clearScripts();
    EXPECT_EQ(ZeltoSwitch_SendSoftwareTrigger(vi), static_cast<ViStatus>(0xBFFA2007)) << lastError(vi);
    EXPECT_EQ(closed(), 0u);
    ZeltoSwitch_close(other);
}

// A card that refuses the open image keeps no other step from running; the failure names its slot.
TEST_P(DisableEmulatorTest, ARefusedCoilWriteIsAnsweredNamingTheCard) {
    ASSERT_EQ(connect("R1", "C1"), VI_SUCCESS) << lastError(vi);
    if (GetParam().tarlo) {
        coils().setWriteStatus(kCardRefusal);
    } else {
        emulator::HttpScript refusal;
        refusal.method = "PUT";
        refusal.status = 500;
        http->script("/card/" + emulator::objectCardName(101) + "/switch/coil_states", refusal);
    }
    EXPECT_EQ(ZeltoSwitch_Disable(vi), GetParam().tarlo ? kRefusedStatus : kNetworkError);
    const std::string text = lastError(vi);
    EXPECT_NE(text.find(GetParam().tarlo
                            ? "Slot 3: Board index is invalid."
                            : "Slot 101: A network error has occurred: error during transfer (500)."),
              std::string::npos)
        << text;
    EXPECT_EQ(getPath("R1", "C1"), kNoExplicitPath);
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

namespace {

// Two object-protocol cards, the first of which refuses its coil write: the second is opened all
// the same, and the first keeps the open image for the session's next write.
TEST(DisableCardsEmulatorTest, ACardThatRefusesItsWriteKeepsNoOtherCardClosed) {
    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    emulator::HttpEmulator http;
    emulator::ObjectSessionCard first(http, {101, loadingtest::testDefinition("matrix.dcf")});
    emulator::ObjectSessionCard second(http, {102, loadingtest::testDefinition("matrix.dcf")});
    std::string resource = "TCPIP0::" + http.host() + "::INSTR";
    ViSession vi = VI_NULL;
    ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_FALSE, VI_FALSE, "", &vi), VI_SUCCESS)
        << lastError(VI_NULL);
    auto closedOn = [](emulator::ObjectSessionCard& card) { return card.coils().words().at(0) & 0x3F; };
    ASSERT_EQ(ZeltoSwitch_Connect(vi, "101!R1", "101!C1"), VI_SUCCESS) << lastError(vi);
    ASSERT_EQ(ZeltoSwitch_Connect(vi, "102!R1", "102!C1"), VI_SUCCESS) << lastError(vi);
    emulator::HttpScript refusal;
    refusal.method = "PUT";
    refusal.status = 500;
    http.script("/card/" + emulator::objectCardName(101) + "/switch/coil_states", refusal);
    EXPECT_EQ(ZeltoSwitch_Disable(vi), kNetworkError);
    const std::string text = lastError(vi);
    EXPECT_NE(text.find("Slot 101: "), std::string::npos) << text << ": the card that refused is named";
    EXPECT_EQ(closedOn(first), kK11) << "the card refused its write";
    EXPECT_EQ(closedOn(second), 0u) << "the other card is opened all the same";
    http.clearScripts();
    ASSERT_EQ(ZeltoSwitch_Connect(vi, "102!R2", "102!C2"), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(closedOn(first), 0u) << "the next write sends the open image it kept";
    EXPECT_EQ(closedOn(second), kK22);
    ZeltoSwitch_close(vi);
}

} // namespace
