// The step-by-step self-test of object-protocol cards: starting it, the combined status with each
// card's message, each card's report, and whether a test runs.
#include <gtest/gtest.h>

#include "emulator/HttpReply.h"
#include "link/http/TransferExceptions.h"
#include "switch/parts/ImpSwitchSelfTest.h"
#include "switch/parts/ObjectCardsFixture.h"
#include "switch/path/PathSessionSupport.h"

namespace {

// Runs the driver's self-test object against emulated object-protocol cards, and once against a
// simulated session. The emulator tests open a number of cards, place a status, message or report
// value on each one, then call the self-test object and compare the error code, the error text and
// the outputs. One GetStatus call reads both the status and the message of the cards, so a test
// that expects it to succeed seeds both keys. The outputs start with marker values, which shows
// whether a failing call wrote to them.
const std::string kKey = "common/self_test/";

class CardSelfTestEmulatorTest : public ObjectCardsFixture {
protected:
    ImpSwitchSelfTest& selfTest() { return *driver.selfTest; }
    // Turns a thrown failure into an Outcome, so a test can still look at both outputs after the
    // call has failed.
    Outcome status(std::int32_t& value, std::string& message) {
        return outcomeOf([&] { selfTest().GetStatus(&value, &message); });
    }
};

// One row of the status table. The length of statuses is also the number of cards opened, combined
// is the value GetStatus must give, and running is the answer expected from IsRunning for the same
// cards.
struct StatusCase {
    const char* name;
    std::vector<jboe::Object> statuses;
    std::int32_t combined;
    bool running;
};

class SelfTestStatusEmulatorTest : public CardSelfTestEmulatorTest,
                                   public ::testing::WithParamInterface<StatusCase> {};

TEST_P(SelfTestStatusEmulatorTest, CardsCombineIntoOneStatus) {
    open(GetParam().statuses.size());
    setOnCards(kKey + "status", GetParam().statuses);
    // GetStatus fails when a card's message is not text, so each card gets a valid one and the
    // result depends on the statuses alone.
    setOnCards(kKey + "message", std::vector<jboe::Object>(GetParam().statuses.size(), jboe::Object("m")));
    // No row expects -1, so an output that was never written fails the comparison below.
    std::int32_t value = -1;
    std::string message;
    const Outcome o = status(value, message);
    ASSERT_EQ(o.code, 0) << o.text;
    EXPECT_EQ(value, GetParam().combined);
    EXPECT_EQ(selfTest().IsRunning(), GetParam().running);
}

// The rows fix the order of precedence: 2 beats 0, 1 beats 4, and both 4 and 3 beat 0. Only the
// integer 2 counts as running. A real 2.0, the text "2" or the integer 5 counts as 3, which a
// failure still outranks: {2.0, 0} gives 3, but {2.0, 1} gives 1.
INSTANTIATE_TEST_SUITE_P(
    Statuses, SelfTestStatusEmulatorTest,
    ::testing::Values(StatusCase{"RunningWins", {jboe::Object(0), jboe::Object(2)}, 2, true},
                      StatusCase{"FailedBeforeWarning", {jboe::Object(1), jboe::Object(4)}, 1, false},
                      StatusCase{"Warning", {jboe::Object(0), jboe::Object(4)}, 4, false},
                      StatusCase{"AllPassed", {jboe::Object(0), jboe::Object(0)}, 0, false},
                      StatusCase{"OneNotStarted", {jboe::Object(0), jboe::Object(3)}, 3, false},
                      StatusCase{"ErrorIsNeverReturned", {jboe::Object(5)}, 3, false},
                      StatusCase{"RealTwoIsNotRunning", {jboe::Object(2.0), jboe::Object(0)}, 3, false},
                      StatusCase{"TextTwoIsNotRunning", {jboe::Object("2")}, 3, false},
                      StatusCase{"RealTwoBesideAFailure", {jboe::Object(2.0), jboe::Object(1)}, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CardSelfTestEmulatorTest, TextsAreKeyedBySlotAndStoredAsTheyCame) {
    open(3);
    setOnCards(kKey + "status", {jboe::Object(0), jboe::Object(0), jboe::Object(0)});
    // The second text is itself JSON and the third holds a real line break, so both need escaping
    // to remain plain string values in the combined object.
    setOnCards(kKey + "message", {jboe::Object("OK"), jboe::Object(R"({"a": 1})"), jboe::Object("line\n2")});
    std::int32_t value = -1;
    std::string message;
    ASSERT_EQ(status(value, message).code, 0);
    EXPECT_EQ(value, 0);
    // In this raw literal the backslashes are real characters: the quotes of the second text
    // arrive as \" and the line break of the third as \n. The first card opened has the key 101.
    EXPECT_EQ(message, R"({"101": "OK", "102": "{\"a\": 1}", "103": "line\n2"})");

    // The empty report of the second card must keep its entry, so that a reader can tell an empty
    // report from an absent slot.
    setOnCards(kKey + "report", {jboe::Object("r1"), jboe::Object(""), jboe::Object("r3")});
    std::string report;
    ASSERT_EQ(selfTest().Report.get(report), 0);
    EXPECT_EQ(report, R"({"101": "r1", "102": "", "103": "r3"})");

    ASSERT_EQ(selfTest().Initiate(), 0);
    EXPECT_EQ(writesTo(kKey + "init").size(), 3u) << "every card is started";
}

TEST_F(CardSelfTestEmulatorTest, ACardTextThatIsNoTextMakesTheCardsInconsistent) {
    open(2);
    // The statuses 4 and 0 combine to 4, which differs from the initial -1 and so proves that the
    // value was written before the messages failed.
    setOnCards(kKey + "status", {jboe::Object(4), jboe::Object(0)});
    setOnCards(kKey + "message", {jboe::Object("fine"), jboe::Object(7)});
    std::int32_t value = -1;
    std::string message = "untouched";
    const Outcome o = status(value, message);
    EXPECT_EQ(o.code, errorCode(0x80044050));
    EXPECT_EQ(o.text, "Virtual instrument not consistent across slots.");
    EXPECT_EQ(value, 4) << "the status is written first";
    EXPECT_EQ(message, "untouched");

    // This time the first card holds the wrong type. A report is one output, so nothing of it is
    // written, not even the valid text of the second card.
    setOnCards(kKey + "report", {jboe::Object(false), jboe::Object("r")});
    std::string report = "untouched";
    EXPECT_EQ(outcomeOf([&] { selfTest().get_Report(&report); }).code, errorCode(0x80044050));
    EXPECT_EQ(report, "untouched");
}

TEST_F(CardSelfTestEmulatorTest, CardsWithoutTheObjectDoNotOfferIt) {
    open(2);
    // No "status" anywhere: every card answers 404.
    std::int32_t value = 0;
    std::string text;
    const Outcome o = status(value, text);
    // An absent object is reported as an unsupported feature, with one code for methods and
    // another for properties. IsRunning has no such failure and simply answers false.
    EXPECT_EQ(o.code, errorCode(0x80047011));
    EXPECT_EQ(o.text, "Does not support this class-compliant feature: method GetStatus.");
    EXPECT_FALSE(selfTest().IsRunning());
    const Outcome report = outcomeOf([&] { selfTest().get_Report(&text); });
    EXPECT_EQ(report.code, errorCode(0x80047012));
    EXPECT_EQ(report.text, "Does not support this class-compliant feature: property Report");
}

TEST_F(CardSelfTestEmulatorTest, OneFailingReportGivesNoPartialReport) {
    open(2);
    setOnCards(kKey + "report", {jboe::Object("r1"), jboe::Object("r2")});
    // Cards count from 0 here, so this is the second one. Its handler answers instead of the value
    // set above, while the first card still delivers "r1".
    card(1).onGet(kKey + "report", [](emulator::HttpCard&, const emulator::HttpRequest&) {
        return emulator::HttpReply::empty(500);
    });
    std::string report = "untouched";
    EXPECT_EQ(outcomeOf([&] { selfTest().get_Report(&report); }).code, errorCode(0x80044001));
    EXPECT_EQ(report, "untouched");

    // Only the second card gets a status handler. The first has no status key and answers 404, and
    // that settles the answer as false although the other card fails with 500.
    card(1).onGet(kKey + "status", [](emulator::HttpCard&, const emulator::HttpRequest&) {
        return emulator::HttpReply::empty(500);
    });
    EXPECT_FALSE(selfTest().IsRunning()) << "a card without the object (404) is not running one";
    // With a status on the first card the 500 of the second is no longer masked. It is thrown even
    // though the first card alone reports a running test.
    card(0).setValue(kKey + "status", jboe::Object(2));
    EXPECT_THROW(selfTest().IsRunning(), jboe::BadTransfer) << "any other failure is passed on";
}

TEST(CardSelfTestTest, SimulatedSessionHasNoCardSelfTest) {
    pathtest::PathSession session;
    ASSERT_EQ(session.openSimulated("mux").code, 0);
    // The reference is used again after Close, so the self-test object has to outlive the
    // connection.
    ImpSwitchSelfTest& selfTest = *session.driver().selfTest;
    std::int32_t value = 0;
    std::string text;
    const Outcome initiate = outcomeOf([&] { selfTest.Initiate(); });
    EXPECT_EQ(initiate.code, errorCode(0x80047011));
    EXPECT_EQ(initiate.text, "Does not support this class-compliant feature: method Initiate.");
    EXPECT_EQ(outcomeOf([&] { selfTest.GetStatus(&value, &text); }).code, errorCode(0x80047011));
    EXPECT_EQ(outcomeOf([&] { selfTest.get_Report(&text); }).code, errorCode(0x80047012));
    EXPECT_FALSE(selfTest.IsRunning());

    // After Close the same call reports that the session is not connected, no longer that the
    // method is unsupported.
    ASSERT_EQ(session.lib->Close(), 0);
    EXPECT_EQ(outcomeOf([&] { selfTest.Initiate(); }).code, errorCode(0x8004701D));
}

} // namespace
