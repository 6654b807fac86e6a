// What the cards hold after a scan, as the driver and the cards both see it: a scan aborted between
// triggers leaves its held entry as paths the path functions know and open; a scan run to its end,
// with the relays read at every trigger, leaves the driver's copy of the coils as the scan left
// them; and a reset gives the cards the trigger settings it gives the driver. On the card emulator's
// 2 x 3 matrix (relay Kij joins row Ri to column Cj, on coil bits 0 to 5), over HTTP and over Tarlo.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ZeltoSwitch.h"
#include "ivic/SessionCardsFixture.h"

namespace {

constexpr ViStatus kNoExplicitPath = static_cast<ViStatus>(0xBFFA2008);
constexpr ViStatus kScanning = static_cast<ViStatus>(0xBFFA2006);
constexpr ViStatus kNotScanning = static_cast<ViStatus>(0xBFFA2007);
constexpr std::uint32_t kK11 = 1u << 0, kK12 = 1u << 1, kK13 = 1u << 2, kK21 = 1u << 3, kK22 = 1u << 4;

using sessioncards::Form;
using sessioncards::lastError;

class ScanCoilsEmulatorTest : public sessioncards::SessionCardsFixture {
protected:
    void SetUp() override { serve("matrix.dcf"); }

    // "R1->C1;R2->C2" with the slot, for the list text.
    std::string list(const std::vector<std::pair<const char*, const char*>>& entries) const {
        std::string text;
        for (const auto& [a, b] : entries)
            text += (text.empty() ? "" : ";") + name(a) + "->" + name(b);
        return text;
    }
    void start(const std::string& text, ViInt32 mode, ViInt32 input) {
        ASSERT_EQ(ZeltoSwitch_ConfigureScanListEx(vi, text.c_str(), mode), VI_SUCCESS) << lastError(vi);
        ASSERT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, 0.0, input, ZELTOSWITCH_VAL_ADVANCED_OUTPUT_NONE),
                  VI_SUCCESS)
            << lastError(vi);
        ASSERT_EQ(ZeltoSwitch_InitiateScan(vi), VI_SUCCESS) << lastError(vi);
    }
    // A software trigger, then the relays read as a station reads them while the card waits.
    void triggerAndRead(bool read = true) {
        ASSERT_EQ(ZeltoSwitch_SendSoftwareTrigger(vi), VI_SUCCESS) << lastError(vi);
        if (!read) return;
        for (const char* relay : {"K11", "K12", "K21", "K22"}) {
            ViInt32 state = 0;
            ASSERT_EQ(ZeltoSwitch_GetRelayState(vi, name(relay).c_str(), &state), VI_SUCCESS)
                << lastError(vi);
        }
    }
    ViStatus getPath(const char* a, const char* b, std::string& path) {
        char text[256] = "";
        const ViStatus status = ZeltoSwitch_GetPath(vi, name(a).c_str(), name(b).c_str(), sizeof text, text);
        path = text;
        return status;
    }
    // With the default triggers a break-after-make scan of R1->C1;R2->C2 ends by itself, leaving
    // K22 closed, and asserts no advanced output.
    void scanRunsAsTheDefaultsRead() {
        const int outputsBefore = scan().advancedOutputs();
        ASSERT_EQ(ZeltoSwitch_ConfigureScanListEx(vi, list({{"R1", "C1"}, {"R2", "C2"}}).c_str(),
                                                  ZELTOSWITCH_VAL_SCAN_MODE_BREAK_AFTER_MAKE),
                  VI_SUCCESS)
            << lastError(vi);
        ASSERT_EQ(ZeltoSwitch_InitiateScan(vi), VI_SUCCESS) << lastError(vi);
        EXPECT_EQ(ZeltoSwitch_WaitForScanComplete(vi, 3000), VI_SUCCESS) << lastError(vi);
        EXPECT_FALSE(scan().scanning()) << "an immediate scan ends by itself";
        EXPECT_FALSE(scanning());
        EXPECT_EQ(closed(), kK22);
        EXPECT_EQ(scan().advancedOutputs(), outputsBefore) << "no advanced output";
    }
    ViInt32 relayState(const char* relay) {
        ViInt32 state = 0;
        EXPECT_EQ(ZeltoSwitch_GetRelayState(vi, name(relay).c_str(), &state), VI_SUCCESS) << lastError(vi);
        return state;
    }
};

using Paths = std::vector<std::pair<const char*, const char*>>;

// The list R1->C1;R2->C2;R1->C3 aborted after some triggers, with R2->C3 made before it or not: the
// paths the card holds at the abort, and those it does not.
struct AbortCase {
    const char* name;
    ViInt32 mode;
    bool userPath; // R2->C3 (relay K23) made before the scan
    int triggers;
    std::uint32_t held; // on the card at the abort
    Paths heldPaths, otherPaths;
};

constexpr std::uint32_t kK23 = 1u << 5;
constexpr ViInt32 kBreakBeforeMake = ZELTOSWITCH_VAL_SCAN_MODE_BREAK_BEFORE_MAKE;
constexpr ViInt32 kBreakAfterMake = ZELTOSWITCH_VAL_SCAN_MODE_BREAK_AFTER_MAKE;
constexpr ViInt32 kNone = ZELTOSWITCH_VAL_SCAN_MODE_NONE;

const AbortCase kAborts[] = {
    {"BreakBeforeMakeAfterTrigger1", kBreakBeforeMake, false, 1, kK11, {{"R1", "C1"}}, {{"R2", "C2"}}},
    {"BreakAfterMakeAfterTrigger1", kBreakAfterMake, false, 1, kK11, {{"R1", "C1"}}, {{"R2", "C2"}}},
    {"BreakAfterMakeAfterTrigger2", kBreakAfterMake, false, 2, kK22, {{"R2", "C2"}}, {{"R1", "C1"}}},
    {"NoneAfterTrigger1", kNone, false, 1, kK11, {{"R1", "C1"}}, {{"R2", "C2"}}},
    {"NoneAfterTrigger2", kNone, false, 2, kK11 | kK22, {{"R1", "C1"}, {"R2", "C2"}}, {}},
    // The user's path stays closed until the first trigger, and for good in mode None.
    {"BreakBeforeMakeBeforeTrigger1", kBreakBeforeMake, true, 0, kK23, {{"R2", "C3"}}, {{"R1", "C1"}}},
    {"BreakBeforeMakeWithAUserPath", kBreakBeforeMake, true, 1, kK11, {{"R1", "C1"}}, {{"R2", "C3"}}},
    {"NoneWithAUserPath", kNone, true, 1, kK11 | kK23, {{"R1", "C1"}, {"R2", "C3"}}, {{"R2", "C2"}}},
};

// The driver knows what an aborted scan left closed on the card: the held entry's paths answer
// GetPath, their relays read closed, and DisconnectAll opens them on the card; a Connect after it
// closes only its own relay.
TEST_P(ScanCoilsEmulatorTest, AnAbortLeavesTheHeldEntryAsPathsTheDriverOpens) {
    for (const AbortCase& c : kAborts) {
        SCOPED_TRACE(c.name);
        if (c.userPath) {
            ASSERT_EQ(ZeltoSwitch_Connect(vi, name("R2").c_str(), name("C3").c_str()), VI_SUCCESS)
                << lastError(vi);
        }
        // A list of three entries, so that the scan still runs after the triggers given.
        start(list({{"R1", "C1"}, {"R2", "C2"}, {"R1", "C3"}}), c.mode,
              ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC);
        if (HasFatalFailure()) return;
        for (int k = 0; k < c.triggers; ++k)
            triggerAndRead();
        if (HasFatalFailure()) return;
        ASSERT_EQ(closed(), c.held);
        ASSERT_EQ(ZeltoSwitch_AbortScan(vi), VI_SUCCESS) << lastError(vi);
        EXPECT_EQ(closed(), c.held) << "the abort opens nothing";
        EXPECT_EQ(relayState("K11"), c.held & kK11 ? ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_CLOSED
                                                   : ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_OPEN);
        EXPECT_EQ(relayState("K13"), ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_OPEN)
            << "the list's end is not held";
        for (const auto& [a, b] : c.heldPaths) {
            std::string path;
            EXPECT_EQ(getPath(a, b, path), VI_SUCCESS) << a << "->" << b << ": " << lastError(vi);
            EXPECT_NE(path.find(name(a)), std::string::npos) << path;
            EXPECT_NE(path.find(name(b)), std::string::npos) << path;
        }
        for (const auto& [a, b] : c.otherPaths) {
            std::string path;
            EXPECT_EQ(getPath(a, b, path), kNoExplicitPath) << a << "->" << b << " is not held: " << path;
        }
        std::string path;
        EXPECT_EQ(getPath("R1", "C3", path), kNoExplicitPath) << "the list's last entry is not held";
        ASSERT_EQ(ZeltoSwitch_DisconnectAll(vi), VI_SUCCESS) << lastError(vi);
        EXPECT_EQ(closed(), 0u) << "nothing of the scan stays closed on the card";
        ASSERT_EQ(ZeltoSwitch_Connect(vi, name("R2").c_str(), name("C1").c_str()), VI_SUCCESS)
            << lastError(vi);
        EXPECT_EQ(closed(), kK21) << "a Connect closes its own relay alone";
        ASSERT_EQ(ZeltoSwitch_DisconnectAll(vi), VI_SUCCESS) << lastError(vi);
        ASSERT_EQ(closed(), 0u);
    }
}

// On cards whose rows R1 and R2 are sources, a list that moves C1 from one to the other in one entry
// joins no two of them; aborted there, the path the card holds is still taken over, though the
// list's first entry, made again over the relays the card holds, would join both.
TEST_P(ScanCoilsEmulatorTest, AnAbortTakesOverThePathsOfAListThatMovesAChannelBetweenSources) {
    serve("sourcematrix.dcf");
    const std::string text = name("R1") + "->" + name("C1") + ";~" + name("R1") + "->" + name("C1") + "&" +
                             name("R2") + "->" + name("C1") + ";~" + name("R2") + "->" + name("C1");
    start(text, kNone, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC);
    if (HasFatalFailure()) return;
    triggerAndRead();
    triggerAndRead();
    if (HasFatalFailure()) return;
    ASSERT_EQ(closed(), kK21);
    ASSERT_EQ(ZeltoSwitch_AbortScan(vi), VI_SUCCESS) << lastError(vi);
    std::string path;
    EXPECT_EQ(getPath("R2", "C1", path), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(getPath("R1", "C1", path), kNoExplicitPath) << path;
    ASSERT_EQ(ZeltoSwitch_DisconnectAll(vi), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(closed(), 0u);
}

// On the card of sourcebus.dcf (a meter on R1 and a supply on R2, each reaching C1 and C2 over the
// bus X; word 0 holds K1X, KX1 and K13, word 1 K2X, KX2 and K23), lists whose first pass keeps the two
// apart but whose wrap joins them on a card that wraps: entry 1 writes word 0 again as entry 1 left
// it, over what the end holds in word 1. Each is refused at the start, naming entry 1, and no card
// starts: on a Tarlo card, which is told to run the list again, and on an object-protocol card,
// whose start carries no pass count and whose form does not say whether it runs a list again. With
// Continuous off each is taken, and the card runs it to its end without joining the two.
TEST_P(ScanCoilsEmulatorTest, ListsWhoseWrapJoinsTwoSourcesAreRefusedWhereTheCardMayWrap) {
    serve("sourcebus.dcf");
    const struct {
        const char* list;
        ViInt32 mode;
        bool r1c1Before; // R1-C1 made before the scan
    } cases[] = {
        {"R1->C1;R1->C3;R2->C2", kBreakAfterMake, false},
        {"R1->C1;~R1->C1&R2->C2", kNone, false},
        {"R1->C3&R1->C1;~R1->C1;R2->C2", kNone, true},
    };
    // Over the bus or over C3.
    auto rowsJoined = [](const std::vector<std::uint32_t>& w) { return (w.at(0) & w.at(1) & 0x5u) != 0; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        if (c.r1c1Before) {
            ASSERT_EQ(ZeltoSwitch_Connect(vi, name("R1").c_str(), name("C1").c_str()), VI_SUCCESS)
                << lastError(vi);
        }
        const std::vector<std::uint32_t> before = coils().words();
        const int startsBefore = scan().starts();
        std::string text = c.list;
        for (std::size_t at = 0; (at = text.find_first_of("RC", at)) != std::string::npos;
             at += name("").size() + 2)
            text.insert(at, name(""));
        ASSERT_EQ(ZeltoSwitch_SetContinuousScan(vi, VI_TRUE), VI_SUCCESS) << lastError(vi);
        ASSERT_EQ(ZeltoSwitch_ConfigureScanListEx(vi, text.c_str(), c.mode), VI_SUCCESS) << lastError(vi);
        EXPECT_EQ(ZeltoSwitch_InitiateScan(vi), static_cast<ViStatus>(0xBFFA200B));
        EXPECT_EQ(lastError(vi), "ZeltoSwitch: A connection between two different sources is not allowed. "
                                 "(Scan list entry: 1)");
        EXPECT_EQ(scan().starts(), startsBefore) << "no start reached the card";
        EXPECT_FALSE(scanning());
        EXPECT_EQ(coils().words(), before);
        ASSERT_EQ(ZeltoSwitch_SetContinuousScan(vi, VI_FALSE), VI_SUCCESS) << lastError(vi);
        ASSERT_EQ(ZeltoSwitch_InitiateScan(vi), VI_SUCCESS) << lastError(vi);
        EXPECT_EQ(ZeltoSwitch_WaitForScanComplete(vi, 3000), VI_SUCCESS) << lastError(vi);
        EXPECT_FALSE(scanning()) << "the card ran the list once";
        EXPECT_FALSE(scan().applied().empty());
        for (const std::vector<std::uint32_t>& image : scan().applied())
            EXPECT_FALSE(rowsJoined(image)) << std::hex << image.at(0) << " " << image.at(1);
        ASSERT_EQ(ZeltoSwitch_DisconnectAll(vi), VI_SUCCESS) << lastError(vi);
    }
}

// A meter on R1 and a supply on R2 of the 2 x 3 matrix, whose relays lie in one coil word: each step
// of these break-after-make lists writes that word whole, so across the wrap the card goes through
// the images of the first pass again (entry 1's write opens the last entry's relay as it closes its
// own) and never holds both rows on a column. Each list is taken, with Continuous on or off, and
// runs two passes and more on a Tarlo card, the relays read after each trigger (an object-protocol
// card is given no pass count and plays a list once).
TEST_P(ScanCoilsEmulatorTest, ListsThatNeverJoinTwoSourcesOnTheCardRunAcrossTheirWrap) {
    serve("sourcematrix.dcf");
    const struct {
        Paths entries;
        std::vector<std::uint32_t> closedAfter; // at each trigger of a pass
        bool continuous;
    } cases[] = {
        {{{"R1", "C2"}, {"R1", "C1"}, {"R2", "C3"}, {"R2", "C1"}}, {kK12, kK11, kK23, kK21}, true},
        {{{"R1", "C1"}, {"R1", "C2"}, {"R2", "C1"}}, {kK11, kK12, kK21}, true},
        {{{"R1", "C1"}, {"R1", "C2"}, {"R2", "C1"}}, {kK11, kK12, kK21}, false},
    };
    auto rowsJoined = [](std::uint32_t k) { return ((k & 7u) & (k >> 3 & 7u)) != 0; };
    for (const auto& c : cases) {
        SCOPED_TRACE(list(c.entries) + (c.continuous ? " continuous" : ""));
        ASSERT_EQ(ZeltoSwitch_SetContinuousScan(vi, c.continuous ? VI_TRUE : VI_FALSE), VI_SUCCESS)
            << lastError(vi);
        start(list(c.entries), kBreakAfterMake, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC);
        if (HasFatalFailure()) return;
        const std::size_t n = c.entries.size();
        const std::size_t triggers = c.continuous && GetParam().tarlo ? 2 * n + 1 : n;
        for (std::size_t trigger = 0; trigger < triggers; ++trigger) {
            triggerAndRead();
            if (HasFatalFailure()) return;
            EXPECT_EQ(closed(), c.closedAfter[trigger % n]) << "trigger " << trigger + 1;
        }
        // Entry 1 is one step, each later entry a make step and a release step.
        const std::size_t steps = 2 * triggers - 1 - (triggers > n ? 1 : 0) - (triggers > 2 * n ? 1 : 0);
        EXPECT_EQ(scan().applied().size(), steps) << "every step of the passes played";
        for (const std::vector<std::uint32_t>& image : scan().applied())
            EXPECT_FALSE(rowsJoined(image.at(0))) << std::hex << image.at(0);
        // A list run once ends by itself after its last trigger; a continuous one goes on.
        EXPECT_EQ(scanning(), c.continuous && GetParam().tarlo);
        if (scanning()) {
            ASSERT_EQ(ZeltoSwitch_AbortScan(vi), VI_SUCCESS) << lastError(vi);
        }
        ASSERT_EQ(ZeltoSwitch_DisconnectAll(vi), VI_SUCCESS) << lastError(vi);
        EXPECT_EQ(closed(), 0u);
    }
}

// A break-before-make abort, then Disconnect of the held path opens it on the card.
TEST_P(ScanCoilsEmulatorTest, TheHeldPathOfAnAbortIsOpenedByDisconnect) {
    start(list({{"R1", "C1"}, {"R2", "C2"}}), ZELTOSWITCH_VAL_SCAN_MODE_BREAK_BEFORE_MAKE,
          ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC);
    if (HasFatalFailure()) return;
    triggerAndRead();
    if (HasFatalFailure()) return;
    ASSERT_EQ(ZeltoSwitch_AbortScan(vi), VI_SUCCESS) << lastError(vi);
    ASSERT_EQ(ZeltoSwitch_Disconnect(vi, name("C1").c_str(), name("R1").c_str()), VI_SUCCESS)
        << lastError(vi);
    EXPECT_EQ(closed(), 0u);
    std::string path;
    EXPECT_EQ(getPath("R1", "C1", path), kNoExplicitPath);
}

// A break-after-make scan run to its end keeps its last entry's path, closed on the card: with the
// relays read while the card waited for its trigger, DisconnectAll still opens it, and the next
// break-before-make scan holds exactly its own entry at each trigger.
TEST_P(ScanCoilsEmulatorTest, RelaysReadDuringAScanDoNotStandForTheCoilsAfterIt) {
    start(list({{"R1", "C1"}, {"R2", "C2"}}), ZELTOSWITCH_VAL_SCAN_MODE_BREAK_AFTER_MAKE,
          ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC);
    if (HasFatalFailure()) return;
    triggerAndRead();
    triggerAndRead(false); // the last trigger ends the scan, which the wait below sees
    if (HasFatalFailure()) return;
    ASSERT_EQ(ZeltoSwitch_WaitForScanComplete(vi, 1000), VI_SUCCESS) << lastError(vi);
    ASSERT_EQ(closed(), kK22);
    std::string path;
    EXPECT_EQ(getPath("R2", "C2", path), VI_SUCCESS) << lastError(vi);
    ASSERT_EQ(ZeltoSwitch_DisconnectAll(vi), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(closed(), 0u) << "the last entry's path is opened on the card";

    start(list({{"R1", "C2"}, {"R2", "C1"}}), ZELTOSWITCH_VAL_SCAN_MODE_BREAK_BEFORE_MAKE,
          ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC);
    if (HasFatalFailure()) return;
    const std::uint32_t entries[] = {kK12, kK21};
    for (std::uint32_t entry : entries) {
        triggerAndRead();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(scan().advances().empty());
        EXPECT_EQ(scan().advances().back().at(0) & 0x3F, entry) << "the entry's relay alone";
    }
    EXPECT_FALSE(scanning());
    EXPECT_EQ(closed(), 0u);
}

// Reset restores the trigger settings on the cards too: after a software-triggered scan and a
// reset (or a reset with defaults), a scan ends by itself, as the attributes say it will.
TEST_P(ScanCoilsEmulatorTest, AResetGivesTheCardsTheTriggerSettingsItGivesTheDriver) {
    using Reset = ViStatus (*)(ViSession);
    const std::pair<const char*, Reset> resets[] = {{"reset", ZeltoSwitch_reset},
                                                    {"ResetWithDefaults", ZeltoSwitch_ResetWithDefaults}};
    for (const auto& [what, reset] : resets) {
        SCOPED_TRACE(what);
        ASSERT_EQ(ZeltoSwitch_ConfigureScanListEx(vi, list({{"R1", "C1"}, {"R2", "C2"}}).c_str(),
                                                  ZELTOSWITCH_VAL_SCAN_MODE_BREAK_AFTER_MAKE),
                  VI_SUCCESS)
            << lastError(vi);
        ASSERT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, 0.0, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC,
                                                     ZELTOSWITCH_VAL_ADVANCED_OUTPUT_EXTERNAL),
                  VI_SUCCESS)
            << lastError(vi);
        ASSERT_EQ(ZeltoSwitch_InitiateScan(vi), VI_SUCCESS) << lastError(vi);
        triggerAndRead();
        triggerAndRead();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(scanning());
        ASSERT_EQ(reset(vi), VI_SUCCESS) << lastError(vi);
        EXPECT_EQ(closed(), 0u);
        ViInt32 input = 0, output = -1;
        ViReal64 delay = -1;
        ASSERT_EQ(ZeltoSwitch_GetAttributeViInt32(vi, "", ZELTOSWITCH_ATTR_TRIGGER_INPUT, &input),
                  VI_SUCCESS);
        ASSERT_EQ(ZeltoSwitch_GetAttributeViInt32(vi, "", ZELTOSWITCH_ATTR_SCAN_ADVANCED_OUTPUT, &output),
                  VI_SUCCESS);
        ASSERT_EQ(ZeltoSwitch_GetAttributeViReal64(vi, "", ZELTOSWITCH_ATTR_SCAN_DELAY, &delay), VI_SUCCESS);
        EXPECT_EQ(input, ZELTOSWITCH_VAL_TRIGGER_INPUT_IMMEDIATE);
        EXPECT_EQ(output, ZELTOSWITCH_VAL_ADVANCED_OUTPUT_NONE);
        EXPECT_EQ(delay, 0.0);

        scanRunsAsTheDefaultsRead();
        if (HasFatalFailure()) return;
        ASSERT_EQ(ZeltoSwitch_DisconnectAll(vi), VI_SUCCESS) << lastError(vi);
        EXPECT_EQ(closed(), 0u);
    }
}

// A reset leaves no scan armed, whatever the card's own reset does with it: after a reset, a reset
// with defaults or an open with reset over a scan that waits for its next trigger, the card no
// longer scans, IsScanning reads false, no trigger plays the old list, and a Connect and a new scan
// are taken at once.
TEST_P(ScanCoilsEmulatorTest, AResetStopsAScanThatWaitsForItsTrigger) {
    const struct {
        const char* name;
        std::function<ViStatus()> reset;
    } resets[] = {
        {"reset", [&] { return ZeltoSwitch_reset(vi); }},
        {"ResetWithDefaults", [&] { return ZeltoSwitch_ResetWithDefaults(vi); }},
        {"OpenWithReset",
         [&] {
             close();
             return ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, VI_TRUE, "", &vi);
         }},
    };
    for (const bool firmwareKeepsScan : {false, true}) {
        for (const auto& [what, reset] : resets) {
            SCOPED_TRACE(std::string(what) +
                         (firmwareKeepsScan ? " on a card whose reset keeps its scan" : ""));
            scan().setResetKeepsScan(firmwareKeepsScan);
            start(list({{"R1", "C1"}, {"R2", "C2"}}), kNone, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC);
            if (HasFatalFailure()) return;
            triggerAndRead(false);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(scan().scanning()) << "the card waits for its second trigger";
            ASSERT_EQ(reset(), VI_SUCCESS) << lastError(vi);
            EXPECT_FALSE(scan().scanning());
            EXPECT_FALSE(scanning());
            EXPECT_EQ(closed(), 0u);
            EXPECT_EQ(ZeltoSwitch_SendSoftwareTrigger(vi), kNotScanning);
            EXPECT_EQ(closed(), 0u) << "no trigger plays the old list";
            ASSERT_EQ(ZeltoSwitch_Connect(vi, name("R2").c_str(), name("C1").c_str()), VI_SUCCESS)
                << lastError(vi);
            EXPECT_EQ(closed(), kK21);
            ASSERT_EQ(ZeltoSwitch_DisconnectAll(vi), VI_SUCCESS) << lastError(vi);
            start(list({{"R1", "C2"}}), kNone, ZELTOSWITCH_VAL_TRIGGER_INPUT_IMMEDIATE);
            if (HasFatalFailure()) return;
            EXPECT_EQ(closed(), kK12) << "a new scan runs at once";
            ASSERT_EQ(ZeltoSwitch_DisconnectAll(vi), VI_SUCCESS) << lastError(vi);
        }
    }
}

// The first scan of a session opened without reset runs as the attributes read, not with the
// trigger an earlier session left on the card.
TEST_P(ScanCoilsEmulatorTest, ASessionOpenedWithoutResetScansAsItsAttributesRead) {
    ASSERT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, 0.0, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC,
                                                 ZELTOSWITCH_VAL_ADVANCED_OUTPUT_EXTERNAL),
              VI_SUCCESS)
        << lastError(vi);
    close();
    open();
    if (HasFatalFailure()) return;
    scanRunsAsTheDefaultsRead();
}

// A program that left while its scan waited for a trigger leaves the card scanning: a session
// opened on it without reset says so, refuses relay changes, and its abort stops that scan and
// takes over the relays the card holds.
TEST_P(ScanCoilsEmulatorTest, AnOpenWithoutResetSeesTheScanAnEarlierProgramLeftRunning) {
    start(list({{"R1", "C1"}, {"R2", "C2"}}), kNone, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC);
    if (HasFatalFailure()) return;
    triggerAndRead(false);
    if (HasFatalFailure()) return;
    close(); // without an abort, as a killed program's session goes
    ASSERT_TRUE(scan().scanning());
    open();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(scanning());
    EXPECT_EQ(ZeltoSwitch_Connect(vi, name("R2").c_str(), name("C1").c_str()), kScanning);
    ASSERT_EQ(ZeltoSwitch_AbortScan(vi), VI_SUCCESS) << lastError(vi);
    EXPECT_FALSE(scan().scanning());
    EXPECT_FALSE(scanning());
    EXPECT_EQ(closed(), kK11) << "the abort opens nothing";
    EXPECT_EQ(relayState("K11"), ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_CLOSED);
    ASSERT_EQ(ZeltoSwitch_Connect(vi, name("R2").c_str(), name("C2").c_str()), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(closed(), kK11 | kK22) << "the relay taken over stays closed";
}

// Once its scan has ended, a session's copy of the coils follows the card again: another session's
// relay, closed after the end, stays closed through this session's next Connect.
TEST_P(ScanCoilsEmulatorTest, AfterItsScanEndedASessionKeepsWhatAnotherSessionClosed) {
    start(list({{"R1", "C1"}, {"R2", "C2"}}), kBreakBeforeMake, ZELTOSWITCH_VAL_TRIGGER_INPUT_IMMEDIATE);
    if (HasFatalFailure()) return;
    ASSERT_EQ(ZeltoSwitch_WaitForScanComplete(vi, 1000), VI_SUCCESS) << lastError(vi);
    ASSERT_EQ(closed(), 0u);
    ViSession other = VI_NULL;
    ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, VI_FALSE, "", &other), VI_SUCCESS)
        << lastError(VI_NULL);
    EXPECT_EQ(ZeltoSwitch_Connect(other, name("R2").c_str(), name("C2").c_str()), VI_SUCCESS)
        << lastError(other);
    ZeltoSwitch_close(other);
    ASSERT_EQ(closed(), kK22);
    ASSERT_EQ(ZeltoSwitch_Connect(vi, name("R1").c_str(), name("C3").c_str()), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(closed(), kK13 | kK22);
}

INSTANTIATE_TEST_SUITE_P(Forms, ScanCoilsEmulatorTest,
                         ::testing::Values(Form{"ObjectProtocol", false, ""},
                                           Form{"Tarlo", true, "127.0.117.1"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
