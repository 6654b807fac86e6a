// The front-panel-open input of object-protocol cards as one instrument: settings reach every card,
// readings need every card to agree.
#include <gtest/gtest.h>

#include <functional>

#include "emulator/HttpReply.h"
#include "switch/parts/ImpSwitchFpOpen.h"
#include "switch/parts/ObjectCardsFixture.h"
#include "switch/path/PathSessionSupport.h"

namespace {

// Treats the front-panel-open input of several emulated cards as one instrument, and checks the
// same object on a simulated session. The reading tests give each card its own answer and expect
// either the shared value or an error. The writing tests look at what each card received and then
// read it back, which works only because the cards now agree. Features a card does not offer give
// one error code for properties and another for methods.
const std::string kKey = "switch/fp_open/";
constexpr std::int32_t kInconsistent = errorCode(0x80044050);

class FpOpenEmulatorTest : public ObjectCardsFixture {
protected:
    ImpSwitchFpOpen& fpOpen() { return *driver.fpOpen; }
};

// One reading. The number of answers is the number of cards opened. The text is compared only when
// code is a failure and value only when code is 0, so a successful row may leave text null and the
// value of a failing row has no effect.
struct ReadCase {
    const char* name;
    const char* key;
    std::vector<jboe::Object> answers;
    std::int32_t code;
    const char* text; // of the failure
    std::int32_t value;
};

class FpOpenReadEmulatorTest : public FpOpenEmulatorTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(FpOpenReadEmulatorTest, CardsMustAgreeOnAValueOfTheRightType) {
    open(GetParam().answers.size());
    setOnCards(kKey + GetParam().key, GetParam().answers);
    const std::string key = GetParam().key;
    std::int32_t value = -1;
    Outcome o;
    // Enabled is a bool binding and the other three are 32-bit integers, so it is read separately
    // and widened to 0 or 1 for the common comparison.
    if (key == "enabled") {
        bool enabled = false;
        o = outcomeOf([&] { fpOpen().Enabled.get(enabled); });
        value = enabled;
    } else {
        // Any key not named here falls through to LatchedStatus, so a row with a new key needs a
        // branch of its own or it would test the wrong property.
        const auto& binding = key == "detection"        ? fpOpen().Detection
                              : key == "current_status" ? fpOpen().CurrentStatus
                                                        : fpOpen().LatchedStatus;
        o = outcomeOf([&] { binding.get(value); });
    }
    EXPECT_EQ(o.code, GetParam().code) << o.text;
    if (GetParam().code != 0) {
        EXPECT_EQ(o.text, GetParam().text);
    } else {
        EXPECT_EQ(value, GetParam().value);
    }
}

// Agreement is checked before type: the integer 1 beside true is inconsistent, whereas two
// integers 1 for Enabled agree and only then fail as not boolean. A single card always agrees with
// itself, so its reading depends on the type alone. Integers wider than 32 bits keep their low
// half: 0x100000005 is 4294967296 + 5 and reads as 5.
INSTANTIATE_TEST_SUITE_P(
    Readings, FpOpenReadEmulatorTest,
    ::testing::Values(
        ReadCase{"EnabledAgreed", "enabled", {jboe::Object(true), jboe::Object(true)}, 0, nullptr, 1},
        ReadCase{"EnabledDisagree",
                 "enabled",
                 {jboe::Object(true), jboe::Object(false)},
                 kInconsistent,
                 "Virtual instrument not consistent across slots.",
                 0},
        ReadCase{"EnabledAsInteger",
                 "enabled",
                 {jboe::Object(1), jboe::Object(1)},
                 errorCode(0x80044000),
                 "An internal error has occurred: cannot use 'integer' type as a 'boolean'.",
                 0},
        ReadCase{"DetectionDisagree",
                 "detection",
                 {jboe::Object(1000), jboe::Object(1001)},
                 kInconsistent,
                 "Virtual instrument not consistent across slots.",
                 0},
        ReadCase{"DisagreeingTypesAreInconsistent",
                 "detection",
                 {jboe::Object(1), jboe::Object(true)},
                 kInconsistent,
                 "Virtual instrument not consistent across slots.",
                 0},
        ReadCase{"DetectionAgreed", "detection", {jboe::Object(1003)}, 0, nullptr, 1003},
        ReadCase{"CurrentStatusLow32Bits",
                 "current_status",
                 {jboe::Object(std::int64_t{0x100000005}), jboe::Object(std::int64_t{0x100000005})},
                 0,
                 nullptr,
                 5},
        ReadCase{"LatchedStatusAsText",
                 "latched_status",
                 {jboe::Object("1")},
                 errorCode(0x80044000),
                 "An internal error has occurred: cannot use 'string' type as a 'integer'.",
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FpOpenEmulatorTest, SettingsGoToEveryCardUnchanged) {
    open(2);
    // The driver passes the number on as it is, so whether a detection value makes sense is left
    // to the card.
    ASSERT_EQ(fpOpen().Detection.set(5), 0) << "no range check";
    EXPECT_EQ(writesTo(kKey + "detection"), (std::vector<jboe::Object>{jboe::Object(5), jboe::Object(5)}));
    ASSERT_EQ(fpOpen().Enabled.set(true), 0);
    EXPECT_EQ(writesTo(kKey + "enabled"),
              (std::vector<jboe::Object>{jboe::Object(true), jboe::Object(true)}));
    ASSERT_EQ(fpOpen().ResetLatchedStatus(), 0);
    EXPECT_EQ(writesTo(kKey + "reset_latched_status").size(), 2u);
    // Starts as false, so the true expected below can only come from the cards. The getter also
    // needs both of them to hold the same value.
    bool enabled = false;
    ASSERT_EQ(fpOpen().get_Enabled(&enabled), 0) << "the cards kept what was written";
    EXPECT_TRUE(enabled);
}

TEST_F(FpOpenEmulatorTest, ACardWithoutTheKeyDoesNotOfferTheProperty) {
    open(2);
    setOnCards(kKey + "latched_status", {jboe::Object(0)}); // the second card has none
    std::int32_t value = 0;
    // One card lacking the key is enough to make the whole instrument lack the property, even
    // though the first card has a value to give.
    const Outcome o = outcomeOf([&] { fpOpen().get_LatchedStatus(&value); });
    EXPECT_EQ(o.code, errorCode(0x80047012));
    EXPECT_EQ(o.text, "Does not support this class-compliant feature: property LatchedStatus");
    // The loop variable hides the fixture's card() method, hence the explicit this. Both cards
    // refuse the write with 405, which the driver reports as an unsupported method and not as a
    // failed transfer.
    for (int card : {0, 1})
        this->card(static_cast<std::size_t>(card))
            .onPut(kKey + "reset_latched_status", [](emulator::HttpCard&, const emulator::HttpRequest&) {
                return emulator::HttpReply::empty(405);
            });
    const Outcome reset = outcomeOf([&] { fpOpen().ResetLatchedStatus(); });
    EXPECT_EQ(reset.code, errorCode(0x80047011));
    EXPECT_EQ(reset.text, "Does not support this class-compliant feature: method ResetLatchedStatus.");
}

TEST(FpOpenTest, SimulatedSessionHasNoFrontPanelOpen) {
    pathtest::PathSession session;
    ASSERT_EQ(session.openSimulated("mux").code, 0);
    // Taken before Close and used after it, so the object must stay alive when the session ends.
    ImpSwitchFpOpen& fpOpen = *session.driver().fpOpen;
    EXPECT_EQ(outcomeOf([&] { fpOpen.ResetLatchedStatus(); }).code, errorCode(0x80047011));
    bool b = false;
    std::int32_t v = 0;
    // Getter and setter of a property must fail alike, with the code for properties and the
    // property's bare name in the text, without a get_ or put_ prefix.
    const struct {
        std::function<void()> call;
        const char* feature;
    } properties[] = {{[&] { fpOpen.get_Enabled(&b); }, "Enabled"},
                      {[&] { fpOpen.put_Enabled(true); }, "Enabled"},
                      {[&] { fpOpen.get_Detection(&v); }, "Detection"},
                      {[&] { fpOpen.put_Detection(1000); }, "Detection"},
                      {[&] { fpOpen.get_CurrentStatus(&v); }, "CurrentStatus"},
                      {[&] { fpOpen.get_LatchedStatus(&v); }, "LatchedStatus"}};
    for (const auto& p : properties) {
        const Outcome o = outcomeOf(p.call);
        EXPECT_EQ(o.code, errorCode(0x80047012)) << p.feature;
        EXPECT_EQ(o.text,
                  std::string("Does not support this class-compliant feature: property ") + p.feature);
    }
    // Closing changes the answer of the same getter from unsupported property to not connected, so
    // the state of the session takes precedence over what the cards offer.
    ASSERT_EQ(session.lib->Close(), 0);
    EXPECT_EQ(outcomeOf([&] { fpOpen.get_Enabled(&b); }).code, errorCode(0x8004701D));
}

} // namespace
