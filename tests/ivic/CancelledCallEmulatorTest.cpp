// Threads cancelled with pthread_cancel inside a C-face call: one call of each family (init, close,
// reset and the utility functions, identity, an attribute, a path call, the scan wait) on a
// simulated session, a Tarlo card, an object-protocol card and a DDS node. A cancel already
// pending when the function is entered ends the thread there, before the card hears of the call.
// One sent while the call waits for a card's late reply lets the exchange finish, and the call
// returns its status and outputs (the session it opened, the entry it took off the error queue):
// the cancel stays pending and ends the thread at its own next cancellation point. Only a wait
// made of steps gives up between two of them: the scan wait within about a second, a polled
// self-test at its next poll. Either way the session goes on as if the call had ended by itself:
// later calls get the card's answers to their own requests in normal time, the error queue and
// close work, a new session opens, and an open call log records the later calls.
//
// Every case (a row on one transport) runs in a child process of its own, since a cancellation
// that the driver swallows aborts the process and one it never acts on hangs it (an alarm ends
// such a case). The cases on a DDS node share one node process, started once, and take their
// turns, since its faults are the node's; all others make their cards for themselves and run side
// by side with them, so that the late replies of many cases cost the time of a few.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ZeltoSwitch.h"
#include "core/session/SessionTestSupport.h"
#include "driver/module/DriverObjectMap.h"
#include "ivic/CallThread.h"
#include "ivic/CancelledCallCards.h"
#include "ivic/CancelledCallTable.h"
#include "ivic/ChildCases.h"
#include "support/TimeScale.h"

namespace {

using namespace cancelrows;
using namespace std::chrono_literals;

long msOf(Clock::duration d) {
    return static_cast<long>(std::chrono::duration_cast<milliseconds>(d).count());
}

std::string lastError(ViSession vi) {
    ViStatus code = 0;
    char text[512] = "";
    ZeltoSwitch_GetError(vi, &code, sizeof text, text);
    char line[600];
    std::snprintf(line, sizeof line, "0x%08X %s", static_cast<unsigned>(code), text);
    return line;
}

// A child's checks: each failure goes to its standard error, which the parent reports.
struct Failures {
    int count = 0;
    void check(bool ok, const std::string& what) {
        if (ok) return;
        ++count;
        std::fprintf(stderr, "failed: %s\n", what.c_str());
    }
    void call(ViStatus status, const std::string& what, ViSession vi) {
        check(status == VI_SUCCESS,
              what + " answers VI_SUCCESS (got 0x" + hex(status) + ", " + lastError(vi) + ")");
    }
    static std::string hex(ViStatus status) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(status));
        return text;
    }
    int result() const { return count == 0 ? kRowPassed : kRowFailed; }
};

const char* familyCall(Family family) {
    switch (family) {
    case Family::Init:
        return "ZeltoSwitch_InitWithOptions";
    case Family::Close:
        return "ZeltoSwitch_close";
    case Family::Reset:
        return "ZeltoSwitch_reset";
    case Family::SelfTest:
        return "ZeltoSwitch_self_test";
    case Family::ErrorQuery:
        return "ZeltoSwitch_error_query";
    case Family::Identity:
        return "ZeltoSwitch_revision_query";
    case Family::Attribute:
        return "ZeltoSwitch_IsDebounced";
    case Family::Path:
        return "ZeltoSwitch_Connect";
    case Family::ScanWait:
        return "ZeltoSwitch_WaitForScanComplete";
    }
    return "?";
}

Row row(Family family, When when, ViInt32 maxTime = -1) {
    std::string name = familyCall(family);
    if (family == Family::ScanWait) name += "(" + std::to_string(maxTime) + ")";
    name += when == When::AtEntry ? " cancelled at its entry" : " cancelled during a late reply";
    return {name, family, when, maxTime};
}

// Every family with the cancel pending at its entry, then the families given with the cancel sent
// while the card's reply is late (the scan wait with no limit and with one).
std::vector<Row> rowsOf(std::initializer_list<Family> late) {
    std::vector<Row> rows;
    for (Family family : {Family::Init, Family::Close, Family::Reset, Family::SelfTest, Family::ErrorQuery,
                          Family::Identity, Family::Attribute, Family::Path, Family::ScanWait})
        rows.push_back(row(family, When::AtEntry));
    for (Family family : late) {
        if (family != Family::ScanWait) {
            rows.push_back(row(family, When::DuringReply));
            continue;
        }
        rows.push_back(row(family, When::DuringReply, -1));
        rows.push_back(row(family, When::DuringReply, 10000));
    }
    return rows;
}

// What the cancelled call writes through its arguments, and what its thread kept of them once the
// call had returned.
struct Outputs {
    static constexpr ViInt32 kUntouched = -12345;
    ViSession vi = VI_NULL;
    ViInt32 error = kUntouched;
    ViInt16 selfTest = -1;
    ViBoolean flag = 2;
    char driverRevision[256] = "";
    char instrumentRevision[256] = "";
    char message[256] = "";
};

CallThread::Call callOf(const Row& row, const Card& card, ViSession vi, Outputs& out) {
    switch (row.family) {
    case Family::Init:
        return [resource = card.resource(), options = card.options(), &out]() mutable {
            return ZeltoSwitch_InitWithOptions(resource.data(), VI_FALSE, VI_FALSE, options.c_str(), &out.vi);
        };
    case Family::Close:
        return [vi] { return ZeltoSwitch_close(vi); };
    case Family::Reset:
        return [vi] { return ZeltoSwitch_reset(vi); };
    case Family::SelfTest:
        return [vi, &out] { return ZeltoSwitch_self_test(vi, &out.selfTest, out.message); };
    case Family::ErrorQuery:
        return [vi, &out] { return ZeltoSwitch_error_query(vi, &out.error, out.message); };
    case Family::Identity:
        return
            [vi, &out] { return ZeltoSwitch_revision_query(vi, out.driverRevision, out.instrumentRevision); };
    case Family::Attribute:
        return [vi, &out] { return ZeltoSwitch_IsDebounced(vi, &out.flag); };
    case Family::Path:
        return [vi] { return ZeltoSwitch_Connect(vi, "R1", "C1"); };
    case Family::ScanWait:
        return [vi, maxTime = row.maxTime] { return ZeltoSwitch_WaitForScanComplete(vi, maxTime); };
    }
    return [] { return VI_SUCCESS; };
}

// A cancel that comes during a late reply ends the thread inside the call only in a wait made of
// steps: the scan wait, and a self-test the driver polls for. Every other call returns first.
// A call that gives something back runs to its end whatever the moment of its cancel, one pending
// at its entry too: the cancel acts at the thread's next point after it.
bool givesBack(const Row& row) {
    return row.family == Family::Close;
}

bool givesUpInside(const Row& row, const Card& card) {
    return row.when == When::DuringReply &&
           (row.family == Family::ScanWait || (row.family == Family::SelfTest && card.pollsSelfTest()));
}

milliseconds endWithin(const Row& row) {
    const auto little = std::chrono::duration_cast<milliseconds>(testtime::scaled(kLittle));
    if (row.when == When::AtEntry) return little;
    if (row.family == Family::ScanWait) return kCancelAfter + kPollGap + little;
    return kLate + little;
}

// Every name has a line of its own, in this order, among the lines from `from` on.
void laterCallsLogged(const std::string& log, std::size_t from, const std::vector<std::string>& names,
                      Failures& f) {
    const std::vector<std::string> lines = linesOf(log);
    std::size_t at = from;
    for (const std::string& name : names) {
        while (at < lines.size() && lines[at].find(name) == std::string::npos)
            ++at;
        if (at < lines.size()) {
            ++at;
            continue;
        }
        std::string logged;
        for (const std::string& line : lines)
            logged += "\n    " + line;
        f.check(false, "the call log goes on: it records the later call " + name + " (the log, whose first " +
                           std::to_string(from) + " lines came before the later calls:" + logged + ")");
        return;
    }
}

ViSession openSession(Card& card, Failures& f) {
    std::string resource = card.resource();
    ViSession vi = VI_NULL;
    f.call(ZeltoSwitch_InitWithOptions(resource.data(), VI_FALSE, VI_FALSE, card.options().c_str(), &vi),
           "opening a session", VI_NULL);
    if (vi != VI_NULL) card.opened(vi);
    return vi;
}

bool hasPath(ViSession vi, const char* from, const char* to) {
    char path[256] = "";
    return ZeltoSwitch_GetPath(vi, from, to, sizeof path, path) == VI_SUCCESS;
}

std::optional<bool> coilBit(const Card& card, std::size_t word, std::uint32_t bit) {
    const auto words = card.coils();
    if (!words || words->size() <= word) return std::nullopt;
    return ((*words)[word] & bit) != 0;
}

ViInt32 queryError(ViSession vi, Failures& f) {
    ViInt32 code = Outputs::kUntouched;
    char message[256] = "";
    f.call(ZeltoSwitch_error_query(vi, &code, message), "error_query", vi);
    return code;
}

// The calls that show the session goes on, each with the line it leaves in the call log.
const std::vector<std::string> kLaterCallLines{"get_InstrumentFirmwareRevision",
                                               "get_IsDebounced",
                                               "ImpSwitchPath::Connect    channel1 = R2",
                                               "ImpSwitchPath::Disconnect    channel1 = R2",
                                               "ErrorQuery",
                                               "ErrorQuery"};

// The instrument revision holds the card's answer as the text of its slot.
bool carriesAnswer(const char* instrumentRevision, const std::string& answer) {
    return std::string(instrumentRevision).find("\"" + answer + "\"") != std::string::npos;
}

// A revision query gets the card's answer to its own request.
void queryRevision(const Card& card, ViSession vi, const std::string& what, Failures& f) {
    const auto revision = card.nextRevision();
    char driverRevision[256] = "", instrumentRevision[256] = "";
    f.call(ZeltoSwitch_revision_query(vi, driverRevision, instrumentRevision), what, vi);
    if (revision)
        f.check(carriesAnswer(instrumentRevision, *revision),
                what + " gets the card's answer to its own request, " + *revision + " (got " +
                    instrumentRevision + ")");
}

// Later calls of every kind get the card's answers to their own requests. `lastError` is the code
// of the queue's entry handed out last, when the row knows it.
void sessionGoesOn(const Card& card, ViSession vi, std::optional<ViInt32> lastError, Failures& f) {
    queryRevision(card, vi, "a later revision_query", f);

    const auto debounced = card.nextDebounced();
    ViBoolean flag = 2;
    f.call(ZeltoSwitch_IsDebounced(vi, &flag), "a later IsDebounced", vi);
    if (debounced)
        f.check(flag == (*debounced ? VI_TRUE : VI_FALSE),
                "a later IsDebounced gets the card's answer to its own request, " +
                    std::to_string(*debounced) + " (got " + std::to_string(flag) + ")");

    f.call(ZeltoSwitch_Connect(vi, "R2", "C2"), "a later Connect", vi);
    if (const auto closed = coilBit(card, 2, kR2C2Bit))
        f.check(*closed, "the later Connect closes the card's relay");
    f.call(ZeltoSwitch_Disconnect(vi, "R2", "C2"), "a later Disconnect", vi);
    if (const auto closed = coilBit(card, 2, kR2C2Bit))
        f.check(!*closed, "the later Disconnect opens it again");

    for (int i = 0; i < 2; ++i) {
        const ViInt32 code = queryError(vi, f);
        if (!card.queuesErrors())
            f.check(code == 0, "a later error_query finds no error (got " + std::to_string(code) + ")");
        else if (lastError)
            f.check(code == *lastError + 1, "a later error_query gets the next entry of the card's queue, " +
                                                std::to_string(*lastError + 1) + " (got " +
                                                std::to_string(code) + ")");
        else
            f.check(code >= kFirstQueuedError, "a later error_query gets an entry of the card's queue (got " +
                                                   std::to_string(code) + ")");
        lastError = code;
    }
}

// A session opened afresh answers as its card does.
void newSessionOpens(Card& card, Failures& f) {
    const ViSession vi = openSession(card, f);
    if (vi == VI_NULL) return;
    queryRevision(card, vi, "revision_query on a new session", f);
    f.call(ZeltoSwitch_close(vi), "closing the new session", vi);
}

// Before the call: a path for the reset to take away, a scan for the wait to wait for.
void prepare(const Row& row, const Card& card, ViSession vi, Failures& f) {
    if (row.family == Family::Reset)
        f.call(ZeltoSwitch_Connect(vi, "R1", "C1"), "a path before the reset", vi);
    if (row.family != Family::ScanWait) return;
    f.call(ZeltoSwitch_SetAttributeViInt32(vi, "", IVISWTCH_ATTR_TRIGGER_INPUT, IVISWTCH_VAL_SOFTWARE_TRIG),
           "a software trigger", vi);
    f.call(ZeltoSwitch_ConfigureScanList(vi, "R1->C1;R2->C2", IVISWTCH_VAL_BREAK_BEFORE_MAKE), "a scan list",
           vi);
    f.call(ZeltoSwitch_InitiateScan(vi), "starting the scan", vi);
    if (const auto scanning = card.scanning()) f.check(*scanning, "the card scans, waiting for its trigger");
}

// What the cancelled call left: nothing when the cancel was pending at its entry, its whole work
// when the cancel came during the exchange, `out` being what the call handed its thread as it
// returned. May close the session or hand over the one opened. `lastError` is the code of the
// queue's entry handed out before the call, when the row knows it.
void checkWhatTheCallLeft(const Row& row, Card& card, const Outputs& out,
                          const std::optional<std::string>& revision, const std::optional<bool>& debounced,
                          std::optional<ViInt32> lastError, ViSession& vi, Failures& f) {
    const bool completed = row.when == When::DuringReply || givesBack(row);
    const std::string done =
        completed ? "the cancelled call did its work: " : "the cancelled call did nothing: ";
    switch (row.family) {
    case Family::Init:
        if (completed) {
            f.check(out.vi != VI_NULL, done + "it opened a session and handed it back");
            vi = out.vi;
            if (vi != VI_NULL) card.opened(vi);
        } else {
            f.check(out.vi == VI_NULL, done + "it handed back no session");
        }
        break;
    case Family::Close:
        if (completed) {
            ViBoolean flag = 0;
            f.check(ZeltoSwitch_IsDebounced(vi, &flag) == ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE,
                    done + "the session is closed");
            vi = VI_NULL;
        }
        break;
    case Family::Reset:
        f.check(hasPath(vi, "R1", "C1") != completed,
                done + (completed ? "the path is gone" : "the path is kept"));
        if (const auto closed = coilBit(card, 0, kR1C1Bit))
            f.check(*closed != completed,
                    done + (completed ? "the card's relays are open" : "the card's relay stays closed"));
        break;
    case Family::SelfTest:
        if (completed && card.pollsSelfTest())
            f.check(out.selfTest == -1, "the cancel acted between two polls: no result (got " +
                                            std::to_string(out.selfTest) + ")");
        else if (completed)
            f.check(out.selfTest == 0,
                    done + "the self-test passed (got " + std::to_string(out.selfTest) + ")");
        break;
    case Family::ErrorQuery:
        if (completed && lastError)
            f.check(out.error == *lastError + 1,
                    done + "it handed back the entry it took off the card's queue, " +
                        std::to_string(*lastError + 1) + " (got " + std::to_string(out.error) + ")");
        else if (completed)
            f.check(out.error >= kFirstQueuedError,
                    done + "it got an entry of the card's queue (got " + std::to_string(out.error) + ")");
        else
            f.check(out.error == Outputs::kUntouched, done + "it wrote no code");
        break;
    case Family::Identity:
        if (completed && revision)
            f.check(carriesAnswer(out.instrumentRevision, *revision),
                    done + "it got the card's answer to its request, " + *revision + " (got " +
                        out.instrumentRevision + ")");
        break;
    case Family::Attribute:
        if (completed && debounced)
            f.check(out.flag == (*debounced ? VI_TRUE : VI_FALSE),
                    done + "it got the card's answer to its request (got " + std::to_string(out.flag) + ")");
        break;
    case Family::Path:
        f.check(hasPath(vi, "R1", "C1") == completed,
                done + (completed ? "the path is made" : "no path is made"));
        if (const auto closed = coilBit(card, 0, kR1C1Bit))
            f.check(*closed == completed,
                    done + (completed ? "the card's relay closed" : "the card's relay stays open"));
        break;
    case Family::ScanWait: {
        ViBoolean scanning = 2;
        f.call(ZeltoSwitch_IsScanning(vi, &scanning), "IsScanning after the cancelled wait", vi);
        f.check(scanning == (card.scansUntilAborted() ? VI_TRUE : VI_FALSE),
                "the scan runs on until it is aborted");
        if (!card.scansUntilAborted()) break;
        f.call(ZeltoSwitch_AbortScan(vi), "aborting the scan", vi);
        if (const auto running = card.scanning()) f.check(!*running, "the card stopped scanning");
        break;
    }
    }
}

int runRow(Card& card, const Row& row) {
    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    Failures f;
    const std::string log = ::testing::TempDir() + "cancelled_call_" + std::to_string(getpid()) + ".log";
    ViSession vi = VI_NULL;
    std::optional<ViInt32> lastError;
    if (row.family != Family::Init) {
        vi = openSession(card, f);
        if (vi == VI_NULL) return f.result();
        f.call(ZeltoSwitch_OpenLogFile(vi, log.c_str(), "w"), "opening the call log", vi);
        prepare(row, card, vi, f);
        if (card.queuesErrors()) lastError = queryError(vi, f);
    }
    const std::size_t linesBefore = linesOf(log).size();
    const auto heardBefore = card.heard();
    const auto revision = card.nextRevision();
    const auto debounced = card.nextDebounced();
    if (row.when == When::DuringReply) card.answerLate(row.family);

    Outputs written, kept;
    CallThread thread(row.when, callOf(row, card, vi, written), [&] { kept = written; });
    card.mark(row.name + " calls");
    if (!thread.run(endWithin(row))) {
        std::fprintf(stderr, "failed: the cancelled thread had not ended %ld ms after it entered the call\n",
                     msOf(thread.ended - thread.entered));
        std::fflush(stderr);
        _exit(kRowHung);
    }
    card.mark(row.name + " joined");
    const auto took = thread.ended - thread.entered;
    f.check(thread.endedByItsCancel(), "the thread ended by its cancel");
    const bool returns = (row.when == When::DuringReply && !givesUpInside(row, card)) || givesBack(row);
    if (!returns) {
        f.check(!thread.returned(), "the thread ended inside the call (the call returned 0x" +
                                        Failures::hex(thread.returned().value_or(0)) + " to it instead)");
    } else if (!thread.returned()) {
        f.check(false, "the call returned its status before the cancel acted (the thread ended inside it)");
    } else {
        f.check(*thread.returned() == VI_SUCCESS,
                "the call returned VI_SUCCESS (got 0x" + Failures::hex(*thread.returned()) + ")");
        f.check(!thread.ranPastItsPoint(),
                "the cancel the call left pending acted at the thread's next point");
    }
    if (row.when == When::AtEntry) {
        if (heardBefore && !givesBack(row))
            f.check(card.heard() == heardBefore, "the card heard nothing of the cancelled call");
        if (vi != VI_NULL && !givesBack(row))
            f.check(linesOf(log).size() == linesBefore, "the cancelled call wrote no line to the call log");
    } else if (row.family != Family::ScanWait) {
        // The late reply went out kLate after the request came; ending before it means the cancel
        // acted inside the exchange.
        f.check(took >= kLate - 20ms,
                "the exchange ran to the late reply before the cancel acted (the thread ended " +
                    std::to_string(msOf(took)) + " ms after it entered the call)");
    }
    card.answerAtOnce();
    if (row.family == Family::ScanWait && row.when == When::DuringReply)
        card.waitOutAbandonedScanWait(thread.entered);

    const auto laterCalls = Clock::now();
    const Outputs& out = returns ? kept : written;
    checkWhatTheCallLeft(row, card, out, revision, debounced, lastError, vi, f);
    if (row.family == Family::ErrorQuery && out.error != Outputs::kUntouched) lastError = out.error;
    if (vi != VI_NULL) {
        if (row.family == Family::Init)
            f.call(ZeltoSwitch_OpenLogFile(vi, log.c_str(), "w"), "opening the call log", vi);
        const std::size_t from = linesOf(log).size();
        sessionGoesOn(card, vi, lastError, f);
        laterCallsLogged(log, from, kLaterCallLines, f);
        f.call(ZeltoSwitch_close(vi), "closing the session", vi);
    }
    newSessionOpens(card, f);
    const auto spent = Clock::now() - laterCalls;
    f.check(spent < testtime::scaled(kNormalTime),
            "later calls run in normal time (they took " + std::to_string(msOf(spent)) + " ms)");
    std::remove(log.c_str());
    return f.result();
}

void addCases(std::vector<Case>& cases, Transport transport, const std::vector<Row>& rows) {
    for (const Row& row : rows)
        cases.push_back({transport, row});
}

// The cases on the shared DDS node are forked while the thread that reads the node's log runs.
// The C library's allocator is made safe across such a fork, the sanitizers' are not (a child can
// inherit their lock held, and the thread sanitizer loses track of its threads), and the DDS
// library is not built for them: under a sanitizer the DDS node's cases are left out.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kWithDdsNode = false;
#else
constexpr bool kWithDdsNode = true;
#endif

// The table: every family cancelled at its entry on every transport, and cancelled during a late
// reply wherever the call waits for one.
std::vector<Case> everyCase() {
    std::vector<Case> cases;
    // A simulated session has no card whose reply could be late.
    addCases(cases, Transport::Simulated, rowsOf({}));
    // error_query reads no error queue of a Tarlo card: it waits for no reply of the card.
    addCases(cases, Transport::Tarlo,
             rowsOf({Family::Init, Family::Close, Family::Reset, Family::SelfTest, Family::Identity,
                     Family::Attribute, Family::Path, Family::ScanWait}));
    // Closing a session sends an object-protocol card or a DDS node nothing.
    for (Transport transport : {Transport::ObjectProtocol, Transport::Dds}) {
        if (transport == Transport::Dds && !kWithDdsNode) continue;
        addCases(cases, transport,
                 rowsOf({Family::Init, Family::Reset, Family::SelfTest, Family::ErrorQuery, Family::Identity,
                         Family::Attribute, Family::Path, Family::ScanWait}));
    }
    return cases;
}

int runCase(const Case& c, std::size_t index, const NodeTurns* turns) {
    switch (c.transport) {
    case Transport::Simulated: {
        SimulatedCard card;
        return runRow(card, c.row);
    }
    case Transport::Tarlo: {
        // Each case its own host, so that cases side by side never share a card.
        TarloCard card("127.0.171." + std::to_string(index + 1));
        if (!card.start()) {
            std::fprintf(stderr, "the Tarlo card cannot listen\n");
            return kRowRaised;
        }
        return runRow(card, c.row);
    }
    case Transport::ObjectProtocol: {
        ObjectCard card;
        return runRow(card, c.row);
    }
    case Transport::Dds: {
        DdsCard card(turns->node());
        return runRow(card, c.row);
    }
    }
    return kRowRaised;
}

TEST(CancelledCallEmulatorTest, EveryFamilyOnEveryTransport) {
    std::vector<Case> onCards, onNode;
    for (const Case& c : everyCase())
        (c.transport == Transport::Dds ? onNode : onCards).push_back(c);
    // The cases that make their own cards first, forked while this process runs no other thread.
    runCases(onCards, [&](std::size_t i) { return runCase(onCards[i], i, nullptr); });
    if (onNode.empty()) return;
    NodeTurns turns;
    runCases(
        onNode, [&](std::size_t i) { return runCase(onNode[i], i, &turns); }, &turns);
}

// With a call log open, a thread cancelled in a path call or a scan wait leaves the log going:
// each later call leaves its line, in order, whatever those calls answer.
int logGoesOn(const Row& row) {
    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    ObjectCard card;
    Failures f;
    const std::string log = ::testing::TempDir() + "cancelled_call_log_" + std::to_string(getpid()) + ".log";
    const ViSession vi = openSession(card, f);
    if (vi == VI_NULL) return f.result();
    f.call(ZeltoSwitch_OpenLogFile(vi, log.c_str(), "w"), "opening the call log", vi);
    prepare(row, card, vi, f);
    if (row.when == When::DuringReply) card.answerLate(row.family, kLate);
    Outputs out;
    CallThread thread(row.when, callOf(row, card, vi, out));
    if (!thread.run(endWithin(row))) {
        std::fprintf(stderr, "failed: the cancelled thread had not ended in time\n");
        std::fflush(stderr);
        _exit(kRowHung);
    }
    card.answerAtOnce();

    const std::size_t from = linesOf(log).size();
    ViBoolean flag = 0;
    ViInt32 capability = 0, code = 0;
    char text[256] = "";
    ZeltoSwitch_IsScanning(vi, &flag);
    ZeltoSwitch_AbortScan(vi);
    ZeltoSwitch_CanConnect(vi, "R2", "C2", &capability);
    ZeltoSwitch_Connect(vi, "R2", "C2");
    ZeltoSwitch_GetPath(vi, "R2", "C2", sizeof text, text);
    ZeltoSwitch_DisconnectAll(vi);
    ZeltoSwitch_IsDebounced(vi, &flag);
    ZeltoSwitch_error_query(vi, &code, text);
    ZeltoSwitch_CloseLogFile(vi);
    laterCallsLogged(log, from,
                     {"ImpSwitchScan::get_IsScanning", "ImpSwitchScan::Abort", "ImpSwitchPath::CanConnect",
                      "ImpSwitchPath::Connect", "ImpSwitchPath::GetPath", "ImpSwitchPath::DisconnectAll",
                      "ImpSwitchPath::get_IsDebounced", "ErrorQuery", "CloseLogFile"},
                     f);
    ZeltoSwitch_close(vi);
    std::remove(log.c_str());
    return f.result();
}

TEST(CancelledCallEmulatorTest, TheCallLogGoesOnAfterACancelledPathCallOrScanWait) {
    std::vector<Case> cases;
    for (Row logged : {row(Family::Path, When::AtEntry), row(Family::Path, When::DuringReply),
                       row(Family::ScanWait, When::AtEntry), row(Family::ScanWait, When::DuringReply)}) {
        logged.name = "with a call log open, " + logged.name;
        cases.push_back({Transport::ObjectProtocol, logged});
    }
    runCases(cases, [&](std::size_t i) { return logGoesOn(cases[i].row); });
}

} // namespace
