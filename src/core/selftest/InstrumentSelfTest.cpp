/*
 * Runs the self-test of each card in turn and folds the outcomes into one result code, one message
 * and one report. run() clears these shared members, sends each card down the Tarlo or the
 * object-protocol path, and both paths add to the members through addMessage and countFailure. The
 * caller's outputs and the log entry are written only after the last card, so an exception from a
 * card leaves them untouched. A simulated session asks no card and passes.
 */
#include "core/selftest/InstrumentSelfTest.h"

#include <algorithm>

#include "core/frame/MethodFrame.h"
#include "core/identity/TarloTextArray.h"
#include "core/selftest/TarloTimeoutRaise.h"
#include "core/session/ImpZeltoInherent.h"
#include "link/device/ClientManager.h"
#include "link/http/TransferExceptions.h"
#include "link/tarlo/TarloMessage.h"
#include "link/tarlo/TarloStatus.h"
#include "platform/ThreadCancellation.h"

namespace {

constexpr std::int64_t kTarloTimeoutMs = 300000;
constexpr ErrorCode kFaultyRelays = errorCode(0x80044451);
constexpr ErrorCode kUnknownErrors = errorCode(0x80044452);
constexpr ErrorCode kDeadlinePassed = errorCode(0x80042016);
constexpr std::int32_t kFirmwareTooOld = 4;

constexpr std::uint32_t kStartTest = 0x7FFF0010;
constexpr std::uint32_t kTestReport = 0x10030;

// The card's "status": the numbering of the self-test status enumeration.
enum CardStatus : std::int32_t { kSuccess = 0, kFailed = 1, kWarning = 4, kError = 5 };

constexpr const char* kPassed = "Self Test Passed";
constexpr const char* kUnknownErrorsText = "Self Test cannot be performed due to unknown errors.";
constexpr const char* kFirmwareText =
    "Self Test cannot be performed on this firmware version. A firmware upgrade is required.";

std::string labelOf(const SelfTestCard& card) {
    return "Slot " + std::to_string(card.slot) + ": ";
}

// A send fails with its own negative code; one that packed items sent arguments it should not have.
ErrorCode sendFailure(int sent) {
    return sent < 0 ? sent : sent > 0 ? ErrorCode{TARLO_ARGUMENT_MISMATCH} : 0;
}

// Checks in order of trust: a negative item count is the link's own error code, a partial count
// means the reply did not fit the format, and only then does the card's status count. Zero items
// also falls through to the status.
ErrorCode replyFailure(int items, int fullCount, std::int32_t status) {
    if (items < 0) return items;
    if (items != 0 && items != fullCount) return TARLO_ARGUMENT_MISMATCH;
    return status;
}

} // namespace

InstrumentSelfTest::InstrumentSelfTest(ImpZeltoInherent& core, const SelfTestTiming& timing)
    : core_(core), link_(*core.clientManager), timing_(timing) {}

void InstrumentSelfTest::run(const std::vector<SelfTestCard>& cards, std::int32_t& result,
                             std::string& message) {
    result_ = 0;
    message_.clear();
    report_.clear();
    failures_ = 0;

    const bool simulating = core_.options.Simulate;
    // The cards' replies may take minutes: the raised time-out holds for this call only.
    TarloTimeoutRaise timeout(link_, simulating, kTarloTimeoutMs);
    if (!simulating) {
        for (const SelfTestCard& card : cards)
            card.tarlo ? testTarloCard(card) : testObjectCard(card);
    }

    // Object-protocol cards add their text even on success, so a run without failures replaces
    // whatever was collected with the one passed text.
    if (failures_ == 0 && result_ == 0) message_ = kPassed;
    // Restored explicitly so that a failure to set the time-out back reaches the caller; the
    // destructor, which covers the exception paths, swallows it.
    timeout.restore();
    core_.selfTestLogger().writeLine(report_);
    result = result_;
    message = message_;
}

void InstrumentSelfTest::testTarloCard(const SelfTestCard& card) {
    TarloClient* client = link_.getTarloClient();
    int node = card.tarloNode;
    const auto fail = [&](ErrorCode code) {
        if (code != 0) core_.errorManager().throwFormatted(code);
    };
    // Both commands go out before any reply is read.
    fail(sendFailure(tarloSendCommand(client, node, kStartTest, "")));
    fail(sendFailure(tarloSendCommand(client, node, kTestReport, "")));

    std::int32_t status = 0;
    std::int32_t testResult = 0;
    TarloTextArray failureText;
    // A reply carries the bitwise complement of its command's number, here 0x8000FFEF for
    // 0x7FFF0010. "%a1" fills two arguments, count and data, which makes four items in this reply
    // and three in the next.
    int items = tarloReceiveReply(client, &node, ~kStartTest, "%4 %4 %a1", &status, &testResult,
                                  &failureText.count, &failureText.data);
    fail(replyFailure(items, 4, status));

    status = 0;
    // The receive call gets node by address, so it is set again before the second reply is
    // awaited.
    node = card.tarloNode;
    TarloTextArray reportText;
    items = tarloReceiveReply(client, &node, ~kTestReport, "%4 %a1", &status, &reportText.count,
                              &reportText.data);
    fail(replyFailure(items, 3, status));

    const auto failure = failureText.text();
    if (testResult != 0 && failure) {
        countFailure(testResult);
        addMessage(card, *failure);
    }
    report_ += labelOf(card) + reportText.text().value_or("") + "\n";
}

void InstrumentSelfTest::testObjectCard(const SelfTestCard& card) {
    std::string address = link_.findCardPath(card.path) + "/" + "common/self_test/";
    collapseDoubleSlashes(address);

    try {
        link_.putValue(address + "init", jboe::Object());
    } catch (const jboe::BadTransfer& e) {
        // Only a 404 means missing keys; other transfer failures go on to the caller. After the
        // return the card has no report entry, and the run continues with the next card.
        if (e.codes().count(404) == 0) throw;
        // A card without the self-test keys: its firmware predates them.
        result_ = kFirmwareTooOld;
        addMessage(card, kFirmwareText);
        return;
    }
    if (!awaitCompletion(address)) frame::raise(core_.errorManager(), kDeadlinePassed);

    jboe::Object status;
    link_.getValue(address + "status", status);
    const std::int32_t cardStatus = status.asInt();
    jboe::Object cardMessage;
    link_.getValue(address + "message", cardMessage);
    if (cardStatus == kError) {
        countFailure(kUnknownErrors);
        addMessage(card, kUnknownErrorsText);
    } else {
        if (cardStatus == kFailed) countFailure(kFaultyRelays);
        addMessage(card, cardMessage.asStringRef());
    }

    if (cardStatus == kSuccess || cardStatus == kFailed || cardStatus == kWarning) {
        jboe::Object cardReport;
        link_.getValue(address + "report", cardReport);
        report_ += labelOf(card) + cardReport.asStringRef();
    } else {
        report_ += labelOf(card) + kUnknownErrorsText;
    }
}

bool InstrumentSelfTest::awaitCompletion(const std::string& address) {
    using Clock = SelfTestTiming::Clock;
    // The budget shrinks by the time each sleep really took, not by the interval asked for. With
    // exact sleeps, a 250 ms deadline and a 100 ms interval give waits of 100, 100 and 50 ms.
    Clock::duration remaining = timing_.deadline;
    Clock::duration interval = timing_.pollInterval;
    jboe::Object inProgress;
    bool busy = true;
    while (remaining > Clock::duration::zero() && busy) {
        interval = std::min(interval, remaining);
        remaining -= timing_.sleep(interval);
        cancellation::cancellationPoint(); // between two polls nothing is half done
        link_.getValue(address + "in_progress", inProgress);
        busy = inProgress.asBool();
    }
    // Asked once more after the loop, so this last answer alone decides, also when the deadline
    // was zero and the loop never ran.
    link_.getValue(address + "in_progress", inProgress);
    return !inProgress.asBool();
}

void InstrumentSelfTest::addMessage(const SelfTestCard& card, const std::string& text) {
    if (!message_.empty()) message_ += ", ";
    message_ += labelOf(card) + text;
}

// Later failures only raise the count; the count also keeps run() from reporting a pass.
void InstrumentSelfTest::countFailure(std::int32_t code) {
    if (failures_ == 0) result_ = code;
    ++failures_;
}
