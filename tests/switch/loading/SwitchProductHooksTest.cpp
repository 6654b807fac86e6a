/*
 * Follows the switch driver's own option keys from a single key and value up to a full option
 * string. The first tests call parseSwitchDriverSetupOption with plain fields as targets; the
 * later ones go through the hooks of a driver object and then through Initialize. A refusal is
 * either an unknown name or an unknown value, and its text quotes what was given. Override lists
 * are stored item by item, so a list that fails part way keeps the items before the fault.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "core/session/SessionTestSupport.h"
#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/hooks/SwitchDriverSetup.h"
#include "switch/loading/TestDefinitions.h"

namespace {

// For a key that is not known; kBadValue is for a known key whose value is refused.
constexpr ErrorCode kBadName = errorCode(0x8004704B);
constexpr ErrorCode kBadValue = errorCode(0x8004704C);

class SwitchProductHooksTest : public ::testing::Test {
protected:
    // Returns the exception as a value, with code 0 and an empty text on success, so that both
    // outcomes can be compared in the same way. An exception of another type escapes and fails the
    // test.
    InternalException failure(const std::string& key, const std::string& value) {
        try {
            parseSwitchDriverSetupOption(errors, targets(), key, value);
        } catch (const InternalException& e) {
            return e;
        }
        return InternalException(0, "");
    }
    // Ties the parser to the fixture's fields: what it stores shows up there directly.
    SwitchSetupTargets targets() { return {relayLevelMode, disableInUseCheck, overrides}; }
    using Files = std::map<std::int32_t, std::string>;

    ErrorManager errors;
    bool relayLevelMode = false;
    bool disableInUseCheck = false;
    Files overrides;
};

TEST_F(SwitchProductHooksTest, OverrideListsThatStore) {
    struct Row {
        const char* value;
        Files stored;
    };
    // Blanks vanish even inside a file name, so "a b.dcf" becomes "ab.dcf". A slot number ends at
    // its first non-digit, which makes "3x" slot 3. The item splits at its first "=", so "7=a=b"
    // stores "a=b", and an empty name is stored as it is.
    const Row rows[] = {
        {"(3=a.dcf,5=b.dcf)", {{3, "a.dcf"}, {5, "b.dcf"}}},
        {"( 3 = a b.dcf )", {{3, "ab.dcf"}}},
        {"(3x=a.dcf)", {{3, "a.dcf"}}},
        {"(+7=a=b,-2=)", {{7, "a=b"}, {-2, ""}}},
    };
    for (const Row& row : rows) {
        // Needed because parsing adds to the map; entries of the row before would otherwise
        // remain.
        overrides.clear();
        const InternalException e = failure("overridedcf", row.value);
        EXPECT_EQ(e.code, 0) << row.value << ": " << e.message;
        EXPECT_EQ(overrides, row.stored) << row.value;
    }
}

TEST_F(SwitchProductHooksTest, OverrideListsThatFailNameTheWholeValue) {
    struct Row {
        const char* value;
        Files stored; // what the items before the fault left
    };
    // A comma before the closing parenthesis leaves an empty item, which fails after slot 3 is
    // stored. 2147483648 is one more than a 32-bit signed slot number can hold. Only one sign is
    // taken, so "+-3" has no digits where they are expected.
    const Row rows[] = {
        {"3=a.dcf", {}},
        {"()", {}},
        {"(3=a.dcf,)", {{3, "a.dcf"}}},
        {"(x=a.dcf)", {}},
        {"(3=a,2147483648=b)", {{3, "a"}}},
        {"(3a.dcf)", {}},
        {"(+-3=a)", {}},
        {"x(3=a)", {}}, // text outside the parentheses stays part of the list: "x3" has no digits first
    };
    for (const Row& row : rows) {
        overrides.clear();
        const InternalException e = failure("overridedcf", row.value);
        EXPECT_EQ(e.code, kBadValue) << row.value;
        // The text quotes the whole list and not the item at fault.
        EXPECT_EQ(e.message, "The " + std::string(row.value) + " value in the option string is unknown.");
        EXPECT_EQ(overrides, row.stored) << row.value;
    }
}

// A second list is merged by slot: 3 gets the new name and 5 keeps its old one.
TEST_F(SwitchProductHooksTest, LaterOverridesReplaceAndAdd) {
    ASSERT_EQ(failure("overridedcf", "(3=a.dcf,5=b.dcf)").code, 0);
    ASSERT_EQ(failure("overridedcf", "(3=c.dcf)").code, 0);
    EXPECT_EQ(overrides, (Files{{3, "c.dcf"}, {5, "b.dcf"}}));
}

TEST_F(SwitchProductHooksTest, ProductKeys) {
    EXPECT_EQ(failure("individualrelaymode", "vi_true").code, 0);
    EXPECT_TRUE(relayLevelMode);
    EXPECT_EQ(failure("disableinusecheck", "1").code, 0);
    EXPECT_TRUE(disableInUseCheck);
    // These two keys are accepted with any of these values, even an empty one or text that is no
    // number.
    for (const char* value : {"", "abc", "-5"}) {
        EXPECT_EQ(failure("enablepathdelay", value).code, 0);
        EXPECT_EQ(failure("pathdelayms", value).code, 0);
    }

    // Of the words for true, "vi_true", "true" and "1" are known; "yes" and "on" are refused.
    const InternalException badBool = failure("individualrelaymode", "yes");
    EXPECT_EQ(badBool.code, kBadValue);
    EXPECT_EQ(badBool.message, "The yes value in the option string is unknown.");
    EXPECT_TRUE(relayLevelMode) << "a refused value changes nothing";
    EXPECT_EQ(failure("disableinusecheck", "on").code, kBadValue);

    const InternalException unknown = failure("relaydelay", "1");
    EXPECT_EQ(unknown.code, kBadName);
    EXPECT_EQ(unknown.message, "The relaydelay name in the option string is unknown.");
}

// The hooks of the driver object itself: class names, class texts and the keys through the session.
TEST(SwitchDriverHooksTest, ClassNamesTextsAndKeys) {
    std::unique_ptr<LibSwitch> lib(LibSwitch::Create());
    // The cast is not checked at run time and relies on Create making an ImpSwitch.
    ImpSwitch& driver = static_cast<ImpSwitch&>(*lib);
    EXPECT_EQ(driver.GetDriverClassNames(), (std::deque<std::string>{"switch", "1"}));
    // Asked twice to show that a second call does not append the names again.
    EXPECT_EQ(driver.GetDriverClassNames(), (std::deque<std::string>{"switch", "1"}));

    driver.RegisterClassErrorMessages();
    // Registering again must neither fail nor change the texts.
    driver.RegisterClassErrorMessages();
    const ErrorManager& errors = driver.errorManager();
    EXPECT_EQ(errors.formatMessage(errorCode(0x80041001)), "Trigger source is not set to software trigger");
    EXPECT_EQ(errors.formatMessage(errorCode(0x80042011)), "No path was found between the two channels.");
    EXPECT_EQ(errors.formatMessage(errorCode(0x00042002)),
              "The implicit connection exists between the channels.");

    driver.ParseDriverSetupOption("individualrelaymode", "true");
    EXPECT_TRUE(driver.isRelayLevelMode());
    driver.ParseDriverSetupOption("overridedcf", "(3=a)");
    // The direct call and the key above write to the same map, so both entries are there
    // afterwards.
    driver.ParseOverrideDcf("(5=b)");
    EXPECT_EQ(driver.overrideDcfFiles, (std::map<std::int32_t, std::string>{{3, "a"}, {5, "b"}}));
    EXPECT_THROW(driver.ParseDriverSetupOption("nosuchkey", "1"), InternalException);
}

} // namespace

namespace {

// The keys as Initialize hands them over: lower-cased, without blanks; a refusal fails Initialize.
TEST(SwitchDriverHooksTest, KeysThroughInitialize) {
    // A simulated session reads its definitions from this folder, so it must be set before
    // Initialize.
    loadingtest::useTestDefinitionFolder();
    std::unique_ptr<LibSwitch> lib(LibSwitch::Create());
    ImpSwitch& driver = static_cast<ImpSwitch&>(*lib);
    const Outcome refused = outcomeOf([&] {
        driver.Initialize("sim", false, false,
                          "Simulate=true, DriverSetup=Slots=(3=MUX), OverrideDcf=(3=A.dcf,)");
    });
    EXPECT_EQ(refused.code, kBadValue);
    // The value arrives in lower case: "A.dcf" was given and "a.dcf" is quoted and stored. The
    // entry for slot 3 stays although Initialize failed.
    EXPECT_EQ(refused.text, "The (3=a.dcf,) value in the option string is unknown.");
    EXPECT_EQ(driver.overrideDcfFiles, (std::map<std::int32_t, std::string>{{3, "a.dcf"}}));

    // The same driver object is used again without Close, as a refused Initialize does not prevent
    // the next one.
    const Outcome unknown = outcomeOf(
        [&] { driver.Initialize("sim", false, false, "Simulate=true, DriverSetup=Slots=(3=mux), Speed=2"); });
    EXPECT_EQ(unknown.code, kBadName);
    EXPECT_EQ(unknown.text, "The speed name in the option string is unknown.");

    // The capital in "True" is accepted because the option string is lower-cased first, and the
    // two path delay keys pass with "x" and with nothing.
    ASSERT_EQ(outcomeOf([&] {
                  driver.Initialize("sim", false, false,
                                    "Simulate=true, DriverSetup=Slots=(3=mux), IndividualRelayMode=True, "
                                    "DisableInUseCheck=1, EnablePathDelay=x, PathDelayMs=");
              }).code,
              0);
    EXPECT_TRUE(driver.isRelayLevelMode());
    EXPECT_TRUE(driver.disableInUseCheck);
    EXPECT_EQ(driver.Close(), 0);
}

} // namespace
