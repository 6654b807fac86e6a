// An open without reset asks the cards whether an earlier program left them scanning. A card that
// never answers that question neither fails the open nor holds it: the open waits a bounded time
// for the whole set of cards, takes the silent card as not known to scan, and the next call that
// needs to know asks it again. Two cards of the 2 x 3 matrix, the first of them silent: over HTTP
// on one server, over Tarlo on two hosts (so the second card answers on a connection of its own).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "ivic/TwoMatrixCards.h"
#include "support/LastError.h"
#include "support/SoftwareScan.h"

namespace {

using Clock = std::chrono::steady_clock;
using ivictest::lastError;

constexpr ViStatus kScanning = static_cast<ViStatus>(0xBFFA2006);
constexpr ViStatus kNotScanning = static_cast<ViStatus>(0xBFFA2007);
// What a silent card may add to an open, and the most a call that asks it again may take.
constexpr auto kQuestionBound = std::chrono::seconds(2);
// The most any call beside such a card may take: the same two seconds, with a margin for a loaded
// machine (a call that waits for the card takes the link's whole time-out, 12 s or more).
constexpr auto kCallBound = std::chrono::seconds(3);

struct Form {
    const char* name;
    bool tarlo;
    const char* hosts[2]; // Tarlo hosts of the two cards
    // Tarlo: the card drops the question and goes on serving its connection, instead of holding
    // everything behind it.
    bool dropsQuestion;
};

class OpenScanQuestionEmulatorTest : public ::testing::TestWithParam<Form>, public twocards::TwoMatrixCards {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startCards(GetParam().tarlo, GetParam().hosts)); }
    void TearDown() override {
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
    }

    std::string silentTarget(int card = 0) const {
        return "/card/" + emulator::objectCardName(103 + card) + "/switch/scan/scanning";
    }
    // The first card takes the scanning question and never answers it (over HTTP: not for a minute).
    // A card that drops it would shift every later reply on its connection by one, were the
    // connection kept.
    void silenceFirstCard() { silence(0); }
    void silence(int card) {
        if (!GetParam().tarlo) {
            emulator::HttpScript late;
            late.method = "GET";
            late.delay = std::chrono::minutes(1);
            http->script(silentTarget(card), late);
            return;
        }
        const bool drops = GetParam().dropsQuestion;
        hosts[card]->setHook(3, emulator::scan_command::kScanning, [drops](const emulator::TarloRequest&) {
            if (drops) return emulator::TarloReply::none();
            return emulator::TarloReply::held(
                Clock::now() + std::chrono::minutes(1),
                [](bool) -> std::optional<emulator::TarloReply> { return emulator::TarloReply::none(); });
        });
    }
    // From now on the first card answers as it stands.
    void firstCardAnswersAgain() {
        if (GetParam().tarlo)
            scan(0).serve(*hosts[0], 3);
        else
            http->clearScripts();
    }
    int questionsToFirstCard() { return questionsTo(0); }
    int questionsTo(int card) {
        int asked = 0;
        if (GetParam().tarlo) {
            for (const auto& r : hosts[card]->log())
                asked += r.code == emulator::scan_command::kScanning ? 1 : 0;
        } else {
            for (const auto& r : http->requests())
                asked += r.method == "GET" && r.target == silentTarget(card) ? 1 : 0;
        }
        return asked;
    }
    void clearLogs() {
        if (http) http->clearLog();
        for (auto& host : hosts)
            if (host) host->clearLog();
    }
    ViStatus open() { return ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, VI_FALSE, "", &vi); }
    bool isScanning() {
        ViBoolean on = VI_FALSE;
        EXPECT_EQ(ZeltoSwitch_IsScanning(vi, &on), VI_SUCCESS) << lastError(vi).second;
        return on == VI_TRUE;
    }

    // Starts the list in break after make, one software trigger per entry.
    void startSoftwareScan(const std::string& list) { scantest::startSoftwareScan(vi, list); }

    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    ViSession vi = VI_NULL;
};

// The silent card was left scanning by an earlier program: the open cannot learn it and succeeds
// within its bound; each later IsScanning asks the card again, and once it answers, sees the scan,
// and the relays are guarded from then on.
TEST_P(OpenScanQuestionEmulatorTest, AnOpenBesideACardThatNeverSaysWhetherItScansOpensWithinItsBound) {
    // The same open while the card answers, for what the rest of an open takes on this machine.
    Clock::time_point start = Clock::now();
    ASSERT_EQ(open(), VI_SUCCESS) << lastError(VI_NULL).second;
    const Clock::duration answered = Clock::now() - start;
    ASSERT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
    vi = VI_NULL;

    scan(0).setScanning(true);
    silenceFirstCard();
    clearLogs();
    start = Clock::now();
    ASSERT_EQ(open(), VI_SUCCESS) << lastError(VI_NULL).second;
    EXPECT_LT(Clock::now() - start, answered + kQuestionBound);
    EXPECT_EQ(questionsToFirstCard(), 1);

    // Still silent: the next call that needs to know asks again, within the same bound.
    clearLogs();
    const Clock::time_point asked = Clock::now();
    EXPECT_FALSE(isScanning());
    EXPECT_LT(Clock::now() - asked, kQuestionBound);
    EXPECT_EQ(questionsToFirstCard(), 1);

    // Silent a second time: a card that does not know the question holds up no later call.
    clearLogs();
    const std::string second = GetParam().tarlo ? "103!" : "104!";
    EXPECT_EQ(ZeltoSwitch_Connect(vi, (second + "R1").c_str(), (second + "C1").c_str()), VI_SUCCESS)
        << lastError(vi).second;
    EXPECT_FALSE(isScanning());
    EXPECT_EQ(questionsToFirstCard(), 0);
}

// A card that answers when it is asked again is heard: its scan guards the relays from then on.
TEST_P(OpenScanQuestionEmulatorTest, ACardThatAnswersTheNextCallIsHeard) {
    scan(0).setScanning(true);
    silenceFirstCard();
    ASSERT_EQ(open(), VI_SUCCESS) << lastError(VI_NULL).second;
    firstCardAnswersAgain();
    clearLogs();
    EXPECT_TRUE(isScanning()) << "the card is asked again";
    EXPECT_EQ(questionsToFirstCard(), 1);
    const std::string second = GetParam().tarlo ? "103!" : "104!";
    EXPECT_EQ(ZeltoSwitch_Connect(vi, (second + "R1").c_str(), (second + "C1").c_str()), kScanning);
}

// A wait is a call that needs to know as well: once the silent card answers again, the wait asks it
// and waits for its scan instead of answering that nothing scans.
TEST_P(OpenScanQuestionEmulatorTest, AWaitAfterSuchAnOpenAsksTheSilentCard) {
    scan(0).setScanning(true);
    silenceFirstCard();
    ASSERT_EQ(open(), VI_SUCCESS) << lastError(VI_NULL).second;
    firstCardAnswersAgain();
    // The card's scan does not end within the wait (over HTTP the card answers so with a 504).
    const ViStatus waited = ZeltoSwitch_WaitForScanComplete(vi, 50);
    EXPECT_NE(waited, kNotScanning) << "the silent card is asked";
    EXPECT_LT(waited, VI_SUCCESS) << "its scan runs on";
    scan(0).setScanning(false);
    EXPECT_EQ(ZeltoSwitch_WaitForScanComplete(vi, 50), VI_SUCCESS) << lastError(vi).second;
}

// The emergency stop needs to know too: it stops the card it has no answer from without asking it.
TEST_P(OpenScanQuestionEmulatorTest, DisableAfterSuchAnOpenStopsTheSilentCardsScan) {
    scan(0).setScanning(true);
    silenceFirstCard();
    ASSERT_EQ(open(), VI_SUCCESS) << lastError(VI_NULL).second;
    firstCardAnswersAgain();
    EXPECT_EQ(ZeltoSwitch_Disable(vi), VI_SUCCESS) << lastError(vi).second;
    EXPECT_FALSE(scan(0).scanning());
    EXPECT_FALSE(isScanning());
}

// Beside a card silent on the question, every call that would ask it: a round of opens and bounded
// questions for each form, so these run with the slow tests.
class SilentCardSlowEmulatorTest : public OpenScanQuestionEmulatorTest {};

// The calls a program makes after such an open, each as the first call on a fresh session: what it
// answers the first time and the next time, and whether it stops the cards' scans and opens every
// relay (Abort stops the scans and leaves the relays as the scan left them).
struct FirstCall {
    const char* name;
    ViStatus first;
    ViStatus again;
    bool stops;
    bool opensRelays;
};
constexpr ViStatus kReadsTrue = VI_SUCCESS; // IsScanning answered and read true
const FirstCall kFirstCalls[] = {
    {"IsScanning", kReadsTrue, kReadsTrue, false, false}, {"Connect", kScanning, kScanning, false, false},
    {"AbortScan", VI_SUCCESS, kNotScanning, true, false}, {"Disable", VI_SUCCESS, VI_SUCCESS, true, true},
    {"Reset", VI_SUCCESS, VI_SUCCESS, true, true},
};

// An earlier program left both cards scanning and K11 closed on each; the second card drops the
// scanning question (over HTTP: answers it a minute late) and answers everything else. Neither the
// open nor any call after it waits for that card beyond the question's bound, and a stop reaches both
// cards: the silent card's scan is stopped although it never said that it scans.
TEST_P(SilentCardSlowEmulatorTest, BesideACardThatScansEveryCallAfterTheOpenReturnsWithinTheBound) {
    const std::string first = name(0, "R1"), firstColumn = name(0, "C1");
    const auto call = [&](const std::string& which) -> ViStatus {
        if (which == "IsScanning") {
            ViBoolean on = VI_FALSE;
            const ViStatus status = ZeltoSwitch_IsScanning(vi, &on);
            return status != VI_SUCCESS ? status : on == VI_TRUE ? kReadsTrue : kNotScanning;
        }
        if (which == "Connect") return ZeltoSwitch_Connect(vi, first.c_str(), firstColumn.c_str());
        if (which == "AbortScan") return ZeltoSwitch_AbortScan(vi);
        if (which == "Disable") return ZeltoSwitch_Disable(vi);
        return ZeltoSwitch_reset(vi);
    };
    const auto timed = [&](const std::string& which, ViStatus expected) {
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(call(which), expected) << which << ": " << lastError(vi).second;
        EXPECT_LT(Clock::now() - start, kCallBound) << which;
    };
    silence(1);
    for (const FirstCall& c : kFirstCalls) {
        SCOPED_TRACE(c.name);
        for (int card = 0; card < 2; ++card) {
            scan(card).setScanning(true);
            coils(card).setWords({1u}); // K11
        }
        clearLogs();
        const Clock::time_point start = Clock::now();
        ASSERT_EQ(open(), VI_SUCCESS) << lastError(VI_NULL).second;
        EXPECT_LT(Clock::now() - start, kCallBound) << "the open";
        timed(c.name, c.first);
        timed(c.name, c.again);
        for (int card = 0; card < 2; ++card) {
            EXPECT_EQ(scan(card).scanning(), !c.stops) << "card " << card;
            if (c.opensRelays) {
                EXPECT_EQ(coils(card).words().at(0) & 0x3F, 0u) << "card " << card;
            }
        }
        // The next calls, whatever the first one was.
        timed("IsScanning", c.stops ? kNotScanning : kReadsTrue);
        timed("Connect", c.stops ? VI_SUCCESS : kScanning);
        EXPECT_LE(questionsTo(1), 2) << "the open's question and once more, then no more";
        ASSERT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
        vi = VI_NULL;
    }
}

// A scan the session starts itself beside a card that drops the question: the poll asks that card
// within the question's bound, once, and takes it as not scanning from then on; the stop reaches it.
TEST_P(SilentCardSlowEmulatorTest, TheSessionsOwnScanBesideTheSilentCardIsPolledWithinTheBound) {
    silence(1);
    ASSERT_EQ(open(), VI_SUCCESS) << lastError(VI_NULL).second;
    const std::string list =
        name(0, "R1") + "->" + name(0, "C1") + ";" + name(1, "R2") + "->" + name(1, "C2");
    ASSERT_NO_FATAL_FAILURE(startSoftwareScan(list));
    ASSERT_TRUE(scan(0).scanning() && scan(1).scanning());
    clearLogs();
    for (int poll = 0; poll < 2; ++poll) {
        const Clock::time_point start = Clock::now();
        EXPECT_TRUE(isScanning()) << "the answering card scans";
        EXPECT_LT(Clock::now() - start, kCallBound) << "poll " << poll;
    }
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(ZeltoSwitch_AbortScan(vi), VI_SUCCESS) << lastError(vi).second;
    EXPECT_LT(Clock::now() - start, kCallBound);
    EXPECT_FALSE(scan(0).scanning());
    EXPECT_FALSE(scan(1).scanning());
    EXPECT_EQ(questionsTo(1), 1) << "silent before the start: asked once by the polls, then no more";
}

// A card whose scan the session does not know to be stopped (silent on the question, unable to say,
// refusing its stop) is stopped by every stop, gets no relay a routing call would close, and no
// trigger moves its list on; a card silent on the question costs the calls that ask no more than the
// question's bound after an open with reset too. The second card is the faulty one.
class UnknownScanEmulatorTest : public OpenScanQuestionEmulatorTest {
protected:
    ViStatus openWithReset() {
        return ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, VI_TRUE, "", &vi);
    }
    ViStatus connect(int card, const char* row, const char* column) {
        return ZeltoSwitch_Connect(vi, name(card, row).c_str(), name(card, column).c_str());
    }
    // A software-triggered list in break after make over both cards: entry 1 closes K11 on each,
    // entry 2 K22 on each.
    void startScan() {
        const std::string list = name(0, "R1") + "->" + name(0, "C1") + "&" + name(1, "R1") + "->" +
                                 name(1, "C1") + ";" + name(0, "R2") + "->" + name(0, "C2") + "&" +
                                 name(1, "R2") + "->" + name(1, "C2");
        startSoftwareScan(list);
    }
    std::uint32_t matrix(int card) { return coils(card).words().at(0) & 0x3F; }
    // Marks channels sources: with two of them a path may join two.
    void markSources(const std::vector<std::string>& channels) {
        for (const std::string& channel : channels)
            ASSERT_EQ(ZeltoSwitch_SetAttributeViBoolean(vi, channel.c_str(), IVISWTCH_ATTR_IS_SOURCE_CHANNEL,
                                                        VI_TRUE),
                      VI_SUCCESS)
                << lastError(vi).second;
    }
};

// An earlier program left the second card scanning, and the card never says so: after the open and
// the one more ask, the session takes it as not scanning for its polls, but it still does not know
// the card stopped. A Connect on it closes nothing there (its list could join what the path joins),
// AbortScan stops it although no card reports a scan, and from then on the card is routed again.
TEST_P(UnknownScanEmulatorTest, ACardTakenAsIdleIsStoppedAndGetsNoRelayUntilThen) {
    scan(1).setScanning(true);
    silence(1);
    ASSERT_EQ(open(), VI_SUCCESS) << lastError(VI_NULL).second;
    EXPECT_FALSE(isScanning()) << "silent twice: taken as not scanning";
    // With fewer than two sources no path joins two, whatever the card's list closes.
    EXPECT_EQ(connect(1, "R2", "C2"), VI_SUCCESS) << "judged safe: " << lastError(vi).second;
    EXPECT_EQ(ZeltoSwitch_Disconnect(vi, name(1, "R2").c_str(), name(1, "C2").c_str()), VI_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(markSources({name(1, "R1"), name(1, "R2")}));
    const std::size_t writes = coils(1).writes().size();
    EXPECT_EQ(connect(1, "R1", "C1"), kScanning) << "a relay on the card whose scan is not known stopped";
    EXPECT_NE(lastError(vi).second.find("Slot " + slot(1) + ": "), std::string::npos) << lastError(vi).second;
    EXPECT_EQ(coils(1).writes().size(), writes) << "nothing written to the card";
    EXPECT_EQ(matrix(1), 0u);
    char path[256] = "";
    EXPECT_LT(ZeltoSwitch_GetPath(vi, name(1, "R1").c_str(), name(1, "C1").c_str(), sizeof path, path),
              VI_SUCCESS)
        << "the refused path is not kept: " << path;
    EXPECT_EQ(connect(0, "R1", "C1"), VI_SUCCESS) << "the other card is routed: " << lastError(vi).second;

    EXPECT_EQ(ZeltoSwitch_AbortScan(vi), VI_SUCCESS) << "the card may scan: " << lastError(vi).second;
    EXPECT_FALSE(scan(1).scanning()) << "stopped although it never said it scans";
    EXPECT_EQ(connect(1, "R1", "C1"), VI_SUCCESS) << "known stopped now: " << lastError(vi).second;
    EXPECT_EQ(matrix(1), 1u);
    EXPECT_EQ(ZeltoSwitch_AbortScan(vi), kNotScanning) << "every card known stopped";
}

// A card wired to a card whose scan is not known stopped is refused as that card is: its relays
// would join what the other card's list joins over the wire.
TEST_P(UnknownScanEmulatorTest, ACardWiredToACardTakenAsIdleGetsNoRelay) {
    scan(1).setScanning(true);
    silence(1);
    ASSERT_EQ(open(), VI_SUCCESS) << lastError(VI_NULL).second;
    ASSERT_FALSE(isScanning());
    ASSERT_NO_FATAL_FAILURE(markSources({name(0, "R1"), name(1, "R2")}));
    ASSERT_EQ(ZeltoSwitch_ExternalConnection(vi, name(0, "C3").c_str(), name(1, "C3").c_str()), VI_SUCCESS)
        << lastError(vi).second;
    EXPECT_EQ(connect(0, "R1", "C1"), kScanning);
    EXPECT_EQ(matrix(0), 0u);
}

// Over both forms, a card whose scanning query fails (it cannot say) counts as not scanning on every
// road: after AbortScan, IsScanning reads false and the healthy card is routed; the card that cannot
// say took its stop, so it is routed too.
TEST_P(UnknownScanEmulatorTest, ACardThatCannotSayCountsAsNotScanningAfterAbort) {
    ASSERT_EQ(openWithReset(), VI_SUCCESS) << lastError(VI_NULL).second;
    ASSERT_NO_FATAL_FAILURE(startScan());
    scan(1).setRefusesScanningQuestion(true);
    EXPECT_TRUE(isScanning()) << "the first card scans";
    EXPECT_EQ(ZeltoSwitch_AbortScan(vi), VI_SUCCESS) << lastError(vi).second;
    EXPECT_FALSE(scan(0).scanning());
    EXPECT_FALSE(scan(1).scanning());
    EXPECT_FALSE(isScanning());
    EXPECT_EQ(connect(0, "R2", "C2"), VI_SUCCESS) << lastError(vi).second;
    EXPECT_EQ(connect(1, "R2", "C2"), VI_SUCCESS) << "it took its stop: " << lastError(vi).second;
    EXPECT_EQ(matrix(0), 1u << 4);
    EXPECT_EQ(matrix(1), 1u << 4);
}

// After an open without reset the card that cannot say is not known stopped: routed on the other
// card only, until a stop reaches it.
TEST_P(UnknownScanEmulatorTest, ACardThatCannotSayAtTheOpenIsStoppedBeforeItIsRouted) {
    scan(1).setRefusesScanningQuestion(true);
    scan(1).setScanning(true);
    ASSERT_EQ(open(), VI_SUCCESS) << lastError(VI_NULL).second;
    EXPECT_FALSE(isScanning()) << "it cannot say: not scanning";
    ASSERT_NO_FATAL_FAILURE(markSources({name(1, "R1"), name(1, "R2")}));
    EXPECT_EQ(connect(0, "R1", "C1"), VI_SUCCESS) << lastError(vi).second;
    EXPECT_EQ(connect(1, "R1", "C1"), kScanning);
    EXPECT_EQ(ZeltoSwitch_AbortScan(vi), VI_SUCCESS) << lastError(vi).second;
    EXPECT_FALSE(scan(1).scanning());
    EXPECT_EQ(connect(1, "R1", "C1"), VI_SUCCESS) << lastError(vi).second;
}

// The emergency stop beside a card that refuses the abort of its scan: no relay closes after it
// returns, a later trigger included. A card that takes the clear after its refused abort plays no
// more of its list; one that refuses both is not triggered again: the trigger is refused, naming it.
TEST_P(UnknownScanEmulatorTest, NoRelayClosesAfterDisableBesideACardThatRefusesItsStop) {
    struct Refusal {
        const char* name;
        bool clear; // the card refuses the clear of its scan memory too
    };
    for (const Refusal refusal : {Refusal{"abort", false}, Refusal{"abort and clear", true}}) {
        SCOPED_TRACE(refusal.name);
        scan(1).setRefusesAbort(false);
        scan(1).setRefusesClear(false);
        ASSERT_EQ(openWithReset(), VI_SUCCESS) << lastError(VI_NULL).second;
        ASSERT_NO_FATAL_FAILURE(startScan());
        ASSERT_EQ(ZeltoSwitch_SendSoftwareTrigger(vi), VI_SUCCESS) << lastError(vi).second;
        ASSERT_EQ(matrix(1), 1u) << "entry 1 holds K11";
        scan(1).setRefusesAbort(true);
        scan(1).setRefusesClear(refusal.clear);
        const ViStatus disabled = ZeltoSwitch_Disable(vi);
        EXPECT_LT(disabled, VI_SUCCESS) << "the refusal is answered";
        EXPECT_NE(lastError(vi).second.find("Slot " + slot(1) + ": "), std::string::npos)
            << lastError(vi).second;
        EXPECT_EQ(matrix(0), 0u);
        EXPECT_EQ(matrix(1), 0u) << "the open image reached the card";
        EXPECT_EQ(scan(1).scanning(), refusal.clear) << "the clear after the refused abort stops it";

        const ViStatus triggered = ZeltoSwitch_SendSoftwareTrigger(vi);
        if (refusal.clear) {
            EXPECT_EQ(triggered, kScanning) << lastError(vi).second;
            EXPECT_NE(lastError(vi).second.find("Slot " + slot(1) + ": "), std::string::npos)
                << lastError(vi).second;
        } else {
            EXPECT_EQ(triggered, kNotScanning) << lastError(vi).second;
        }
        EXPECT_EQ(matrix(0), 0u) << "no relay closes after the stop";
        EXPECT_EQ(matrix(1), 0u) << "no relay closes after the stop";
        EXPECT_EQ(connect(0, "R1", "C1"), refusal.clear ? kScanning : VI_SUCCESS) << lastError(vi).second;
        EXPECT_EQ(matrix(1), 0u);
        // A card that refuses to stop is left to a station's own means; here it takes them again.
        scan(1).setRefusesAbort(false);
        scan(1).setRefusesClear(false);
        ASSERT_EQ(ZeltoSwitch_reset(vi), VI_SUCCESS) << lastError(vi).second;
        EXPECT_FALSE(scan(1).scanning());
        ASSERT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
        vi = VI_NULL;
    }
}

// After an open with reset, a card silent on the scanning question costs the calls that ask at most
// the question's bound, twice in all, and then nothing: the polls go on within it, the scan's
// triggers reach the other card, and the stops reach both.
TEST_P(UnknownScanEmulatorTest, ACardSilentOnTheQuestionAfterAnOpenWithResetCostsTheSessionOnce) {
    ASSERT_EQ(openWithReset(), VI_SUCCESS) << lastError(VI_NULL).second;
    silence(1);
    ASSERT_NO_FATAL_FAILURE(startScan());
    clearLogs();
    const auto timed = [&](const char* what, auto call, ViStatus expected) {
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(call(), expected) << what << ": " << lastError(vi).second;
        EXPECT_LT(Clock::now() - start, kCallBound) << what;
    };
    timed(
        "SendSoftwareTrigger", [&] { return ZeltoSwitch_SendSoftwareTrigger(vi); }, VI_SUCCESS);
    EXPECT_EQ(matrix(0), 1u) << "the trigger reached the answering card";
    ViBoolean on = VI_FALSE;
    timed(
        "IsScanning", [&] { return ZeltoSwitch_IsScanning(vi, &on); }, VI_SUCCESS);
    EXPECT_EQ(on, VI_TRUE);
    timed(
        "Connect", [&] { return connect(0, "R2", "C3"); }, kScanning);
    timed(
        "SendSoftwareTrigger", [&] { return ZeltoSwitch_SendSoftwareTrigger(vi); }, VI_SUCCESS);
    EXPECT_EQ(matrix(0), 1u << 4) << "entry 2 on the answering card";
    EXPECT_LE(questionsTo(1), 2) << "asked within the bound, then no more";
    timed(
        "AbortScan", [&] { return ZeltoSwitch_AbortScan(vi); }, VI_SUCCESS);
    EXPECT_FALSE(scan(0).scanning());
    EXPECT_FALSE(scan(1).scanning()) << "the silent card is stopped too";
    EXPECT_LE(questionsTo(1), 2);
}

constexpr Form kForms[] = {Form{"ObjectProtocol", false, {"", ""}, false},
                           Form{"Tarlo", true, {"127.0.118.1", "127.0.118.2"}, false},
                           Form{"TarloDropped", true, {"127.0.118.3", "127.0.118.4"}, true}};
const auto kFormName = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Forms, OpenScanQuestionEmulatorTest, ::testing::ValuesIn(kForms), kFormName);
INSTANTIATE_TEST_SUITE_P(Forms, SilentCardSlowEmulatorTest, ::testing::ValuesIn(kForms), kFormName);
INSTANTIATE_TEST_SUITE_P(Forms, UnknownScanEmulatorTest, ::testing::ValuesIn(kForms), kFormName);

// Over the object protocol the cards are asked one after the other, so the silent first card leaves
// the open no time for the second (over Tarlo every card is asked at once and the open sees it).
class OpenScanQuestionObjectEmulatorTest : public OpenScanQuestionEmulatorTest {};

// The card beside the silent one was left scanning: the first call that needs to know reaches it
// before it waits for the silent card again, and refuses the relay change.
TEST_P(OpenScanQuestionObjectEmulatorTest, TheCardBesideTheSilentOneIsReachedByTheNextCall) {
    scan(1).setScanning(true);
    silenceFirstCard();
    ASSERT_EQ(open(), VI_SUCCESS) << lastError(VI_NULL).second;
    EXPECT_EQ(ZeltoSwitch_Connect(vi, "104!R1", "104!C1"), kScanning) << lastError(vi).second;
}

INSTANTIATE_TEST_SUITE_P(Forms, OpenScanQuestionObjectEmulatorTest,
                         ::testing::Values(Form{"ObjectProtocol", false, {"", ""}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
