// What a scan stopped across its wrap leaves. On groupbus.dcf (a 3 x 4 matrix and a bus X, one coil
// word per group of relays) a continuous list plays entry 1 again by writing entry 1's words alone,
// so a card stopped there holds entry 1 beside the part of the last entry that lies in another word.
// However a scan ends (its own abort, another session's abort seen by the next poll, the end of its
// one pass), the driver and the card agree afterwards: GetPath answers the whole paths the card holds
// and no other, DisconnectAll opens every relay the list closed, and a later path closes its own
// relays alone; so too on latching relays (latchingbus.dcf). With the controls: the list run once,
// the same relays in one coil word (onewordbus.dcf), break before make. Over HTTP (whose cards run a
// continuous list once) and Tarlo.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ZeltoSwitch.h"
#include "ivic/SessionCardsFixture.h"
#include "switch/loading/TestDefinitions.h"

namespace {

constexpr ViStatus kNoExplicitPath = static_cast<ViStatus>(0xBFFA2008);
constexpr ViInt32 kBreakBeforeMake = ZELTOSWITCH_VAL_SCAN_MODE_BREAK_BEFORE_MAKE;
constexpr ViInt32 kBreakAfterMake = ZELTOSWITCH_VAL_SCAN_MODE_BREAK_AFTER_MAKE;
constexpr ViInt32 kNone = ZELTOSWITCH_VAL_SCAN_MODE_NONE;

using sessioncards::Form;
using sessioncards::lastError;
using Paths = std::vector<std::pair<const char*, const char*>>;
using Relays = std::set<std::string>;

// What the card holds once its scan has ended, and which of the list's paths it holds whole.
struct Held {
    Relays relays;
    Paths whole, notHeld;
};

enum class Stop { OwnAbort, OtherSession };

struct WrapCase {
    const char* name;
    const char* card;
    const char* list; // channels without their slot
    ViInt32 mode;
    bool continuous;
    Stop stop;       // of a scan that still runs after the triggers
    int triggers;    // 0: the list's two entries, and on Tarlo entry 1 again for a list that wraps
    Held acrossWrap; // a list that wraps (continuous, on Tarlo), stopped after entry 1 of pass 2
    Held inThePass;  // any other, after the triggers of one pass
};

const Held kBusPathWhole{{"K2X", "KX3"}, {{"R2", "C3"}}, {{"R2", "C2"}}};
const Held kNonePassed{{"K14", "K32", "K3X", "KX1"}, {{"R1", "C4"}, {"R3", "C2"}, {"R3", "C1"}}, {}};
// Entry 1 again, and of the last entry the bus's relay, whose word entry 1 does not write.
const Held kBreakAfterMakeWrapped{{"K22", "KX3"}, {{"R2", "C2"}}, {{"R2", "C3"}}};
const Held kNoneWrapped{{"K14", "K32", "KX1"}, {{"R1", "C4"}, {"R3", "C2"}}, {{"R3", "C1"}}};
const Held kEntryOneOnly{{"K22"}, {{"R2", "C2"}}, {{"R2", "C3"}}};
const Held kNoneEntryOneOnly{{"K14", "K32"}, {{"R1", "C4"}, {"R3", "C2"}}, {{"R3", "C1"}}};
const Held kNothingHeld{{}, {}, {{"R2", "C2"}, {"R2", "C3"}}};

constexpr const char* kBusList = "R2->C2;R2->X->C3";
constexpr const char* kNoneList = "R1->C4&R3->C2;R3->X->C1";

const WrapCase kCases[] = {
    {"BreakAfterMake", "groupbus.dcf", kBusList, kBreakAfterMake, true, Stop::OwnAbort, 0,
     kBreakAfterMakeWrapped, kBusPathWhole},
    {"None", "groupbus.dcf", kNoneList, kNone, true, Stop::OwnAbort, 0, kNoneWrapped, kNonePassed},
    {"BreakAfterMakeStoppedByAnotherSession", "groupbus.dcf", kBusList, kBreakAfterMake, true,
     Stop::OtherSession, 0, kBreakAfterMakeWrapped, kBusPathWhole},
    {"NoneStoppedByAnotherSession", "groupbus.dcf", kNoneList, kNone, true, Stop::OtherSession, 0,
     kNoneWrapped, kNonePassed},
    {"StoppedByAnotherSessionAtEntry1", "groupbus.dcf", kBusList, kBreakAfterMake, false, Stop::OtherSession,
     1, Held{}, kEntryOneOnly},
    // The reset windings of latching relays, set with a step and cleared after it, are no part of
    // what the card holds closed.
    {"BreakAfterMakeOnLatchingRelays", "latchingbus.dcf", kBusList, kBreakAfterMake, true, Stop::OwnAbort, 0,
     kBreakAfterMakeWrapped, kBusPathWhole},
    {"NoneOnLatchingRelays", "latchingbus.dcf", kNoneList, kNone, true, Stop::OwnAbort, 0, kNoneWrapped,
     kNonePassed},
    // Controls: run once, every relay in one word, break before make.
    {"BreakAfterMakeRunOnce", "groupbus.dcf", kBusList, kBreakAfterMake, false, Stop::OwnAbort, 0, Held{},
     kBusPathWhole},
    {"NoneRunOnce", "groupbus.dcf", kNoneList, kNone, false, Stop::OwnAbort, 0, Held{}, kNonePassed},
    {"BreakAfterMakeInOneWord", "onewordbus.dcf", kBusList, kBreakAfterMake, true, Stop::OwnAbort, 0,
     kEntryOneOnly, kBusPathWhole},
    {"NoneInOneWord", "onewordbus.dcf", kNoneList, kNone, true, Stop::OwnAbort, 0, kNoneEntryOneOnly,
     kNonePassed},
    {"BreakBeforeMake", "groupbus.dcf", kBusList, kBreakBeforeMake, true, Stop::OwnAbort, 0, kEntryOneOnly,
     kNothingHeld},
};

class ScanWrapTakeOverEmulatorTest : public sessioncards::SessionCardsFixture {
protected:
    bool wraps(const WrapCase& c) const { return c.continuous && c.triggers == 0 && GetParam().tarlo; }
    void serveCard(const std::string& definition) {
        serve(definition);
        bits.clear();
        const std::string text = loadingtest::testDefinition(definition);
        const std::regex relay(R"re(<relay name="(\w+)">.*?<throw bitOffset="(\d+)")re");
        for (std::sregex_iterator it(text.begin(), text.end(), relay), end; it != end; ++it)
            bits[(*it)[1]] = static_cast<unsigned>(std::stoul((*it)[2]));
    }
    std::string qualified(const std::string& list) const {
        return std::regex_replace(list, std::regex(R"(\b([RC]\d|X)\b)"), name("") + "$1");
    }
    // The relays the card holds closed, by name.
    Relays closedOnCard() {
        const std::vector<std::uint32_t> words = coils().words();
        Relays closed;
        for (const auto& [relay, bit] : bits)
            if (bit / 32 < words.size() && (words[bit / 32] >> (bit % 32) & 1u)) closed.insert(relay);
        return closed;
    }
    ViStatus getPath(const char* a, const char* b) {
        char text[256] = "";
        return ZeltoSwitch_GetPath(vi, name(a).c_str(), name(b).c_str(), sizeof text, text);
    }
    void start(const std::string& list, ViInt32 mode, bool continuous, ViInt32 input) {
        ASSERT_EQ(ZeltoSwitch_SetContinuousScan(vi, continuous ? VI_TRUE : VI_FALSE), VI_SUCCESS)
            << lastError(vi);
        ASSERT_EQ(ZeltoSwitch_ConfigureScanListEx(vi, qualified(list).c_str(), mode), VI_SUCCESS)
            << lastError(vi);
        ASSERT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, 0.0, input, ZELTOSWITCH_VAL_ADVANCED_OUTPUT_NONE),
                  VI_SUCCESS)
            << lastError(vi);
        ASSERT_EQ(ZeltoSwitch_InitiateScan(vi), VI_SUCCESS) << lastError(vi);
    }
    void triggers(int count) {
        for (int k = 0; k < count; ++k)
            ASSERT_EQ(ZeltoSwitch_SendSoftwareTrigger(vi), VI_SUCCESS)
                << "trigger " << k + 1 << ": " << lastError(vi);
    }
    // A second session, opened without reset, aborts the scan it finds on the card; this session
    // learns of the end at its next poll.
    void abortFromAnotherSession() {
        ViSession other = VI_NULL;
        ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, VI_FALSE, "", &other), VI_SUCCESS)
            << lastError(VI_NULL);
        EXPECT_EQ(ZeltoSwitch_AbortScan(other), VI_SUCCESS) << lastError(other);
        ZeltoSwitch_close(other);
    }
    // Runs the case's list on its card and stops it as the case says: the card then holds what
    // the case gives, the driver agreeing.
    void runAndStop(const WrapCase& c, const Held& held) {
        start(c.list, c.mode, c.continuous, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC);
        if (HasFatalFailure()) return;
        triggers(c.triggers > 0 ? c.triggers : wraps(c) ? 3 : 2);
        if (HasFatalFailure()) return;
        ASSERT_EQ(closedOnCard(), held.relays) << "before the stop";
        if (scan().scanning()) {
            if (c.stop == Stop::OwnAbort) {
                ASSERT_EQ(ZeltoSwitch_AbortScan(vi), VI_SUCCESS) << lastError(vi);
            } else {
                abortFromAnotherSession();
            }
        }
        EXPECT_FALSE(scanning());
        EXPECT_EQ(closedOnCard(), held.relays) << "the stop opens nothing";
    }
    void expectPaths(const Held& held) {
        for (const auto& [a, b] : held.whole)
            EXPECT_EQ(getPath(a, b), VI_SUCCESS) << a << "->" << b << ": " << lastError(vi);
        for (const auto& [a, b] : held.notHeld)
            EXPECT_EQ(getPath(a, b), kNoExplicitPath) << a << "->" << b << " is not held whole";
    }
    // DisconnectAll leaves nothing closed, and the bus is free for a path of its own.
    void expectAllOpenedAndTheBusFree() {
        ASSERT_EQ(ZeltoSwitch_DisconnectAll(vi), VI_SUCCESS) << lastError(vi);
        EXPECT_EQ(closedOnCard(), Relays{}) << "every relay the list closed is open";
        const std::string bus = name("R1") + "->" + name("X") + "," + name("X") + "->" + name("C2");
        ASSERT_EQ(ZeltoSwitch_SetPath(vi, bus.c_str()), VI_SUCCESS) << lastError(vi);
        EXPECT_EQ(closedOnCard(), (Relays{"K1X", "KX2"})) << "a path closes its own relays alone";
        ASSERT_EQ(ZeltoSwitch_DisconnectAll(vi), VI_SUCCESS) << lastError(vi);
    }

    std::map<std::string, unsigned> bits; // of the card's relays
};

TEST_P(ScanWrapTakeOverEmulatorTest, TheDriverAndTheCardAgreeOnWhatAStoppedScanLeft) {
    for (const WrapCase& c : kCases) {
        SCOPED_TRACE(c.name);
        serveCard(c.card);
        if (HasFatalFailure()) return;
        const Held& held = wraps(c) ? c.acrossWrap : c.inThePass;
        runAndStop(c, held);
        if (HasFatalFailure()) return;
        expectPaths(held);
        expectAllOpenedAndTheBusFree();
        if (HasFatalFailure()) return;
    }
}

// After the break-after-make list was stopped across its wrap (on Tarlo; on HTTP after its one
// pass), what comes next still leaves no relay of it closed through DisconnectAll: a break-before-
// make scan aborted before its first trigger, a start that the list's compilation refuses, a scan
// of mode None run to its end, a reset.
TEST_P(ScanWrapTakeOverEmulatorTest, WhatFollowsAStoppedScanLeavesNothingOfItClosed) {
    const WrapCase& c = kCases[0];
    const Held& held = wraps(c) ? c.acrossWrap : c.inThePass;
    const struct {
        const char* name;
        std::function<void()> next;
        Relays after; // on the card
    } follows[] = {
        {"AnAbortBeforeTheFirstTrigger",
         [&] {
             start("R1->C1", kBreakBeforeMake, false, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC);
             ASSERT_EQ(ZeltoSwitch_AbortScan(vi), VI_SUCCESS) << lastError(vi);
             expectPaths(held);
         },
         held.relays},
        {"ARefusedStart",
         [&] {
             ASSERT_EQ(ZeltoSwitch_ConfigureScanListEx(vi, qualified("~R1->C1").c_str(), kBreakBeforeMake),
                       VI_SUCCESS)
                 << lastError(vi);
             EXPECT_EQ(ZeltoSwitch_InitiateScan(vi), kNoExplicitPath);
             EXPECT_NE(lastError(vi), "");
         },
         held.relays},
        {"AScanOfModeNoneRunToItsEnd",
         [&] {
             start("R1->C1", kNone, false, ZELTOSWITCH_VAL_TRIGGER_INPUT_IMMEDIATE);
             ASSERT_EQ(ZeltoSwitch_WaitForScanComplete(vi, 3000), VI_SUCCESS) << lastError(vi);
             EXPECT_EQ(getPath("R1", "C1"), VI_SUCCESS) << lastError(vi);
         },
         [&] {
             Relays relays = held.relays;
             relays.insert("K11");
             return relays;
         }()},
        {"AReset", [&] { ASSERT_EQ(ZeltoSwitch_reset(vi), VI_SUCCESS) << lastError(vi); }, {}},
    };
    for (const auto& follow : follows) {
        SCOPED_TRACE(follow.name);
        serveCard(c.card);
        if (HasFatalFailure()) return;
        runAndStop(c, held);
        if (HasFatalFailure()) return;
        follow.next();
        if (HasFatalFailure()) return;
        EXPECT_FALSE(scanning());
        EXPECT_EQ(closedOnCard(), follow.after);
        expectAllOpenedAndTheBusFree();
        if (HasFatalFailure()) return;
    }
}

// A relay kept closed without a path may join the bus of a path the card holds whole (here K1X,
// of the last entry, beside entry 1's R3->X->C1 played again): that path is no longer whole on its
// own, so releasing it frees nothing that a later path could close relays beside.
TEST_P(ScanWrapTakeOverEmulatorTest, AKeptRelayOnTheBusOfAHeldPathKeepsTheBusFromLaterPaths) {
    if (!GetParam().tarlo) GTEST_SKIP() << "an HTTP card runs the list once and never wraps";
    serveCard("groupbus.dcf");
    if (HasFatalFailure()) return;
    start("R3->X->C1;~R3->C1;R1->X->C3", kNone, true, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC);
    if (HasFatalFailure()) return;
    triggers(4);
    if (HasFatalFailure()) return;
    ASSERT_EQ(ZeltoSwitch_AbortScan(vi), VI_SUCCESS) << lastError(vi);
    const Relays held = closedOnCard();
    ASSERT_TRUE(held.count("K1X") && held.count("K3X") && held.count("KX1")) << "entry 1 beside K1X";
    ZeltoSwitch_Disconnect(vi, name("R3").c_str(), name("C1").c_str());
    const std::string beside = name("R2") + "->" + name("X") + "," + name("X") + "->" + name("C2");
    EXPECT_NE(ZeltoSwitch_SetPath(vi, beside.c_str()), VI_SUCCESS) << "R2 would join R1 over the bus";
    EXPECT_EQ(closedOnCard().count("K2X"), 0u);
    expectAllOpenedAndTheBusFree();
}

INSTANTIATE_TEST_SUITE_P(Forms, ScanWrapTakeOverEmulatorTest,
                         ::testing::Values(Form{"ObjectProtocol", false, ""},
                                           Form{"Tarlo", true, "127.0.199.1"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
