/*
 * Runs the self-test over scripted cards and compares the overall result, the message and the
 * self-test log. A test scripts its cards, opens the session, with the log named in the options if
 * it reads the log, and calls runSelfTest(), which builds the card list from the link and fills
 * result and message. Object-protocol cards are started and then polled until they finish or the
 * deadline passes. Tarlo cards are asked in one waiting request each, so those tests watch the
 * link's time-out before, during and after the run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "core/identity/CardSessionSupport.h"
#include "core/selftest/InstrumentSelfTest.h"
#include "emulator/SelfTestCard.h"
#include "emulator/TarloPayload.h"
#include "link/errors/InternalException.h"
#include "link/http/TransferExceptions.h"
#include "link/jboe/BadAccess.h"
#include "link/tarlo/TarloStatus.h"

namespace {

using emulator::ObjectSelfTest;
using emulator::TarloSelfTest;
using namespace std::chrono_literals;

// The result when an object card finishes with status 1. Statuses 0 and 4 count as passed, and 5
// leads to kUnknownErrors.
constexpr std::int32_t kFaultyRelays = errorCode(0x80044451);
constexpr std::int32_t kUnknownErrors = errorCode(0x80044452);
// Stands in the message for a card that does not offer the self-test.
constexpr const char* kFirmwareText =
    "Self Test cannot be performed on this firmware version. A firmware upgrade is required.";
constexpr const char* kUnknownText = "Self Test cannot be performed due to unknown errors.";

class InstrumentSelfTestEmulatorTest : public CardSession {
protected:
    // The cards of the session in card-list order, as the switch model lists its modules.
    std::vector<SelfTestCard> cards() {
        // Built anew for each run from the link's tables, so it needs an open session.
        std::vector<SelfTestCard> out;
        for (const std::string& path : link().cardPaths) {
            const bool tarloCard = link().tarloCards.count(path) != 0;
            // The node is looked up for Tarlo cards only: at() throws for a path that is not in
            // the table, and object cards get 0 instead.
            out.push_back({link().cardTable.at(path).slotNumber, tarloCard,
                           tarloCard ? link().tarloNodes.at(path) : 0, path + "switch/"});
        }
        return out;
    }
    void runSelfTest() {
        // Both outputs start with values that no test expects, so a run that fails to set them
        // shows up.
        result = -1;
        message = "untouched";
        // Timing is handed over on each run, which lets a test replace it between runs.
        InstrumentSelfTest(session, timing).run(cards(), result, message);
    }
    // The self-test log as one text.
    std::string report() const {
        // Joins the lines with a break after each, so a log holding a single empty line reads as
        // "\n" and an empty log as "".
        std::string text;
        for (const std::string& line : linesOf(selfTestLogPath))
            text += line + "\n";
        return text;
    }
    emulator::HttpCard& objectCard(const std::string& name, const ObjectSelfTest& script) {
        emulator::HttpCard& card = http.addCard(name);
        // Counters are added in the order of the calls: counts[0] belongs to the card scripted
        // first, whatever its slot.
        counts.push_back(emulator::scriptSelfTest(card, script));
        return card;
    }

    // A deadline of two seconds with a poll each millisecond: short enough for quick tests, and
    // ample for cards that finish after a few reads.
    SelfTestTiming timing{std::chrono::milliseconds(2000), std::chrono::milliseconds(1)};
    std::vector<std::shared_ptr<emulator::SelfTestCounts>> counts;
    std::int32_t result = -1;
    std::string message;
};

// Scripts a card that reports itself busy for busyReads polls and then finishes with the given
// status and texts.
ObjectSelfTest finishing(std::int32_t status, const char* message, const char* report, int busyReads = 2) {
    ObjectSelfTest script;
    script.busyReads = busyReads;
    script.status = status;
    script.message = message;
    script.report = report;
    return script;
}

TEST_F(InstrumentSelfTestEmulatorTest, PassingCardsReplaceTheirMessagesButKeepTheirReports) {
    objectCard("slot1_2", finishing(0, "fine", "report 2"));
    // Status 4 still counts as passed, and with no busy reads the card is finished at the first
    // look.
    objectCard("slot1_5", finishing(4, "warm", "report 5", 0));
    open(objectResource(), withSelfTestLog());
    runSelfTest();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(message, "Self Test Passed");
    // Reports of object cards follow each other without a break, so both stand on one line of the
    // log.
    EXPECT_EQ(report(), "Slot 102: report 2Slot 105: report 5\n");
    EXPECT_EQ(counts[0]->starts, 1);
    // Two busy reads, the one that finds the test finished, and one more make 4.
    EXPECT_EQ(counts[0]->polls, 4) << "until finished, and once more";
}

TEST_F(InstrumentSelfTestEmulatorTest, FailedCardGivesTheResultAndEveryCardItsText) {
    objectCard("slot1_2", finishing(1, "A", "two relays stuck"));
    objectCard("slot1_5", finishing(0, "B", "all good"));
    open(objectResource(), withSelfTestLog());
    runSelfTest();
    EXPECT_EQ(result, kFaultyRelays);
    // One failed card is enough for the message to list each card's own text, including that of
    // the card that passed.
    EXPECT_EQ(message, "Slot 102: A, Slot 105: B");
    EXPECT_EQ(report(), "Slot 102: two relays stuckSlot 105: all good\n");
}

TEST_F(InstrumentSelfTestEmulatorTest, CardErrorsAndOldFirmware) {
    ObjectSelfTest unsupported;
    unsupported.unsupported = true;
    ObjectSelfTest erring = finishing(5, "", "");
    // A number where a text belongs would raise a conversion failure if it were read, so the run
    // completing shows that it is left alone.
    erring.message = 17; // not read as a text for an error
    objectCard("slot1_1", unsupported);
    objectCard("slot1_2", erring);
    objectCard("slot1_3", finishing(1, "C", "stuck"));
    open(objectResource(), withSelfTestLog());
    runSelfTest();
    // The first failing card's code stays, and a 404 counts no failure.
    EXPECT_EQ(result, kUnknownErrors);
    EXPECT_EQ(message,
              std::string("Slot 101: ") + kFirmwareText + ", Slot 102: " + kUnknownText + ", Slot 103: C");
    // The card in slot 101 has no entry in the log, while for slot 102 the unknown-error text
    // takes the place of its report.
    EXPECT_EQ(report(), std::string("Slot 102: ") + kUnknownText + "Slot 103: stuck\n");
}

TEST_F(InstrumentSelfTestEmulatorTest, OldFirmwareAfterAFailureStillGivesResultFour) {
    ObjectSelfTest unsupported;
    unsupported.unsupported = true;
    objectCard("slot1_1", finishing(1, "A", "r"));
    objectCard("slot1_2", unsupported);
    objectCard("slot1_3", finishing(0, "B", "r"));
    open(objectResource());
    runSelfTest();
    // The failure in slot 101 came first, yet old firmware after it turns the result into 4. In
    // the test above the old firmware came before the failures and their code won, so the order of
    // the cards matters.
    EXPECT_EQ(result, 4);
    EXPECT_EQ(message, std::string("Slot 101: A, Slot 102: ") + kFirmwareText + ", Slot 103: B");
}

// Each sleep of the wait takes the time the test says it took: the deadline is a number of polls,
// however late a loaded machine wakes the waiting thread.
struct BusyDeadline {
    const char* name;
    std::chrono::milliseconds overshoot; // how much longer than asked each sleep takes
    // The lengths the wait is expected to ask for, not the time the sleeps take.
    std::vector<std::chrono::milliseconds> sleeps;
    int polls; // one after each sleep, and the last look
};

// With 20 ms to wait and 5 ms between polls, sleeps on time are four of 5 ms. When each takes 3 ms
// longer, the first leaves 12 ms and the second 4 ms, so the third asks for 4 ms only and uses up
// the rest.
const BusyDeadline busyDeadlines[] = {
    {"OnTime", 0ms, {5ms, 5ms, 5ms, 5ms}, 5},
    // The wait loses the time that really passed, and its last sleep is what is left of it.
    {"Late", 3ms, {5ms, 5ms, 4ms}, 4},
};

TEST_F(InstrumentSelfTestEmulatorTest, CardStillBusyAtTheDeadline) {
    ObjectSelfTest busy;
    busy.neverFinishes = true;
    objectCard("slot1_2", busy);
    open(objectResource());
    // Both rows run on the same open session, so the second also shows that a new run can start
    // after one that ended at the deadline.
    for (const BusyDeadline& row : busyDeadlines) {
        SCOPED_TRACE(row.name);
        std::vector<std::chrono::milliseconds> sleeps;
        // Stands in for the real sleep: it notes the length asked for and returns the time to be
        // taken as passed, without waiting.
        timing = {20ms, 5ms, [&](SelfTestTiming::Clock::duration interval) {
                      sleeps.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(interval));
                      return interval + row.overshoot;
                  }};
        // The card's counter runs on over both rows, so only the difference belongs to this run.
        const int pollsBefore = counts[0]->polls;
        try {
            runSelfTest();
            FAIL() << "no deadline";
        } catch (const InternalException& e) {
            // The text is the switch's class message, registered by the switch driver object.
            EXPECT_EQ(e.code, errorCode(0x80042016));
        }
        EXPECT_EQ(sleeps, row.sleeps);
        EXPECT_EQ(counts[0]->polls - pollsBefore, row.polls);
    }
}

TEST_F(InstrumentSelfTestEmulatorTest, WrongKindsAndOtherTransferFailuresLeaveUnchanged) {
    ObjectSelfTest integerFlag;
    // The progress flag is given as the integer 1; it must be refused and not taken as true.
    integerFlag.inProgress = 1;
    objectCard("slot1_2", integerFlag);
    open(objectResource());
    EXPECT_THROW(runSelfTest(), jboe::BadConversion);

    // The same card now answers the start request with status 500. Unlike a 404, which becomes a
    // text in the message, this failure leaves the run as an exception.
    http.card("slot1_2").onPut(
        "common/self_test/init",
        [](emulator::HttpCard&, const emulator::HttpRequest&) { return emulator::HttpReply::empty(500); });
    EXPECT_THROW(runSelfTest(), jboe::BadTransfer);
}

TEST_F(InstrumentSelfTestEmulatorTest, TarloCardsReportAndRestoreTheTimeOut) {
    auto& host = startTarlo("127.0.18.20", {3, 5});
    TarloSelfTest failing;
    // A result together with a failure text makes the card count as failed, and its number 9
    // becomes the overall result unchanged.
    failing.testResult = 9;
    failing.failureText = "K7 stuck";
    failing.report = "tested 3";
    TarloSelfTest resultWithoutText;
    resultWithoutText.testResult = 2; // no text: not counted as failed
    resultWithoutText.report = "tested 5";
    emulator::scriptSelfTest(host, 3, failing);
    emulator::scriptSelfTest(host, 5, resultWithoutText);
    std::int64_t during = 0;
    open("TCPIP0::127.0.18.20::INSTR", withSelfTestLog());
    // A value below the one used during the run, so that both the raising and the restoring can be
    // seen.
    link().setTarloTimeout(25000);
    // Replaces the scripted report answer of slot 5 with the same text, only to read the time-out
    // while the request is under way.
    host.setHook(5, 0x10030, [&](const emulator::TarloRequest&) {
        during = link().getTarloTimeout(); // the driver waits for this reply meanwhile
        return emulator::TarloReply{emulator::TarloPayload().i32(0).bytesArray("tested 5"), true, false};
    });

    runSelfTest();
    EXPECT_EQ(result, 9);
    EXPECT_EQ(message, "Slot 3: K7 stuck");
    // Each Tarlo report ends its own line, unlike those of object cards, and an empty line closes
    // the log.
    EXPECT_EQ(report(), "Slot 3: tested 3\nSlot 5: tested 5\n\n");
    // The self-test raises the time-out to 300000 for its requests and puts the old 25000 back
    // afterwards.
    EXPECT_EQ(during, 300000);
    EXPECT_EQ(link().getTarloTimeout(), 25000);
}

TEST_F(InstrumentSelfTestEmulatorTest, LongerTarloTimeOutIsNotShortened) {
    auto& host = startTarlo("127.0.18.22", {3});
    std::int64_t during = 0;
    host.setHook(3, 0x7FFF0010, [&](const emulator::TarloRequest&) {
        during = link().getTarloTimeout();
        // The answer holds a status of 0, a test result of 0 and an empty failure text, so the
        // card passes.
        return emulator::TarloReply{emulator::TarloPayload().i32(0).i32(0).bytesArray(""), true, false};
    });
    host.setHook(3, 0x10030, [](const emulator::TarloRequest&) {
        return emulator::TarloReply{emulator::TarloPayload().i32(0).bytesArray("ok"), true, false};
    });
    open("TCPIP0::127.0.18.22::INSTR");
    // Already above the 300000 the self-test asks for, so the value must stay as it is during the
    // run as well.
    link().setTarloTimeout(400000);
    runSelfTest();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(during, 400000);
    EXPECT_EQ(link().getTarloTimeout(), 400000);
}

TEST_F(InstrumentSelfTestEmulatorTest, TarloFailureRaisesItsCodeRestoresTheTimeOutAndWritesNoReport) {
    auto& host = startTarlo("127.0.18.21", {3});
    TarloSelfTest broken;
    // Only the report request is given a failing status; the failure must still end the whole run.
    broken.reportStatus = errorCode(0x80044452);
    emulator::scriptSelfTest(host, 3, broken);
    open("TCPIP0::127.0.18.21::INSTR", withSelfTestLog());
    link().setTarloTimeout(25000);

    const Outcome outcome = outcomeOf([&] { runSelfTest(); });
    EXPECT_EQ(outcome.code, errorCode(0x80044452));
    EXPECT_EQ(outcome.text, kUnknownText);
    // The time-out has to be put back on the way out through an exception too, or later calls
    // would go on with the long one.
    EXPECT_EQ(link().getTarloTimeout(), 25000);
    EXPECT_EQ(report(), "");
}

TEST_F(InstrumentSelfTestEmulatorTest, SimulatedSessionPassesWithAnEmptyEntry) {
    open("127.0.0.1", "Simulate=true, DriverSetup=slots=(103)," + selfTestLogSetup());
    const std::int64_t before = link().getTarloTimeout();
    runSelfTest();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(message, "Self Test Passed");
    // The simulated card adds an empty report, which leaves one empty line in the log and no "Slot
    // 103" entry.
    EXPECT_EQ(report(), "\n");
    EXPECT_EQ(link().getTarloTimeout(), before);
}

} // namespace
