/*
 * Scripts the self-test of an emulated card in one of two forms. For an object-protocol card it
 * registers hooks that share one record: the write of the init path fills in status, message and
 * report, and the reads return what the record holds at that moment. For a Tarlo slot it
 * translates the same outcome into a script and hands it to scriptSelfTest. Both forms take the
 * report text from reportOf.
 */
#include "emulator/CardSelfTest.h"

#include <cstdint>
#include <memory>

#include "emulator/SelfTestCard.h"

namespace emulator {

namespace {

constexpr std::int64_t kPassed = 0;
constexpr std::int64_t kFailed = 1;
constexpr std::int64_t kNotStarted = 3;
// What a Tarlo card's test result holds for relays that failed.
constexpr std::int32_t kFaultyRelays = static_cast<std::int32_t>(0x80044451);
constexpr const char* kPassedMessage = "Self Test Passed";
constexpr const char* kPassedReport = "Every relay passed its test.";

// A failure text of "K3 stuck" gives the report "Failed: K3 stuck"; without one the fixed pass
// text is returned.
std::string reportOf(const CardSelfTest& test) {
    return test.failure ? "Failed: " + *test.failure : kPassedReport;
}

} // namespace

void serveCardSelfTest(HttpCard& card, const CardSelfTest& test) {
    // The card's own values, changed only by its hooks, which run under the card's lock.
    struct Reported {
        std::int64_t status = kNotStarted;
        std::string message, report;
    };
    // The hooks outlive this call, so they hold the record jointly by shared pointer.
    auto reported = std::make_shared<Reported>();
    card.onPut("common/self_test/init", [test, reported](HttpCard&, const HttpRequest&) {
        reported->status = test.failure ? kFailed : kPassed;
        reported->message = test.failure.value_or(kPassedMessage);
        reported->report = reportOf(test);
        return HttpReply::empty(200);
    });
    card.onGet("common/self_test/in_progress",
               [](HttpCard&, const HttpRequest&) { return HttpReply::changing(jboe::Object(false)); });
    card.onGet("common/self_test/status", [reported](HttpCard&, const HttpRequest&) {
        return HttpReply::changing(jboe::Object(reported->status));
    });
    card.onGet("common/self_test/message", [reported](HttpCard&, const HttpRequest&) {
        return HttpReply::changing(jboe::Object(reported->message));
    });
    card.onGet("common/self_test/report", [reported](HttpCard&, const HttpRequest&) {
        return HttpReply::changing(jboe::Object(reported->report));
    });
}

void serveCardSelfTest(TarloEmulator& host, int slot, const CardSelfTest& test) {
    TarloSelfTest script;
    script.testResult = test.failure ? kFaultyRelays : 0;
    // Stays unset on a pass: unlike the object-protocol form, no pass message is given here.
    script.failureText = test.failure;
    script.report = reportOf(test);
    scriptSelfTest(host, slot, script);
}

} // namespace emulator
