/*
 * Feeds whole option strings to a test driver and compares all the state they leave: the result
 * code, six flags, two option tables, the DriverSetup text and the model. The cases sit in one
 * table and each gets a fresh driver, so none depends on another. A separate test sends the trace
 * keys straight to ProcessDriverSetup and reads the result from the driver's trace sink.
 */
#include <gtest/gtest.h>

#include "framework/support/TestDriver.h"

namespace {

using namespace fwtest;

// Expected when one side of a pair is only blanks, as in "cache= ".
constexpr HRESULT kInvalidValue = static_cast<HRESULT>(0x80047010u);
// Expected when a known key has a value that is not a boolean word, as in "Simulate=yes".
constexpr HRESULT kUnknownValue = static_cast<HRESULT>(0x8004704Cu);

// Filled by position in kDefaults, in flagsOf and in one table row, so a change in the order of
// these members has to be made in all of them.
struct Flags {
    bool cache, interchange, queryStatus, rangeCheck, recordCoercions, simulate;
    bool operator==(const Flags&) const = default;
};
// Cache and range check start on, the other four off.
const Flags kDefaults{true, false, false, true, false, false};

Flags flagsOf(CDriver& d) {
    return {d.IsCacheEnabled(),      d.IsInterchangeCheckEnabled(), d.IsQueryInstrumentStatusEnabled(),
            d.IsRangeCheckEnabled(), d.IsRecordCoercionsEnabled(),  d.IsSimulating()};
}

// The expected state also applies to rows with a failing result, since a refused string must leave
// a defined state too. Keys in both tables are expected in lower case, values as they were typed.
struct Case {
    const char* options;
    HRESULT result;
    Flags flags;
    OptionPairs initOptions;
    const char* driverSetup;
    OptionPairs driverSetupOptions;
    const char* model;
};

class OptionStringTest : public ::testing::TestWithParam<Case> {
protected:
    // CreateTestDriver returns the driver with one reference, which TearDown gives back.
    void SetUp() override { driver = CreateTestDriver(); }
    void TearDown() override { driver->Release(); }
    TestDriver* driver = nullptr;
};

// The option string of the configuration step without a store: flags, both tables, the
// DriverSetup text and the model as they stand afterwards.
TEST_P(OptionStringTest, ProcessesTheWholeString) {
    const Case& c = GetParam();
    EXPECT_EQ(driver->InitializeConfiguration("R", c.options), c.result);
    EXPECT_EQ(flagsOf(*driver), c.flags);
    EXPECT_EQ(driver->InitOptions(), c.initOptions);
    EXPECT_EQ(driver->DriverSetup(), c.driverSetup);
    EXPECT_EQ(driver->DriverSetupOptions(), c.driverSetupOptions);
    EXPECT_EQ(driver->ModelText(), c.model);
    // The descriptor and the full option string are expected in every row, so they are kept even
    // when the string is refused.
    EXPECT_EQ(driver->GetIoResourceDescriptor(), "R");
    EXPECT_EQ(driver->LogicalName(), "");
    EXPECT_EQ(driver->OptionString(), c.options);
}

// Takes the flags by value, so kDefaults stays unchanged and calls can be nested to alter several
// flags.
Flags with(Flags f, bool Flags::*field, bool value) {
    f.*field = value;
    return f;
}

// Everything after "DriverSetup=" belongs to the driver setup, commas included: in
// "Simulate=true,DriverSetup=Model=A,RangeCheck=false" the last pair lands in the second table and
// the range check flag stays on. When the setup part is refused, as with "TraceArray=sometimes",
// the flags and the first table stay at their defaults although Simulate=true came before, while
// the setup text and its table are kept.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionStringTest,
    ::testing::Values(
        Case{"", S_OK, kDefaults, {}, "", {}, ""},
        Case{"simulate = TRUE , cache=0",
             S_OK,
             with(with(kDefaults, &Flags::simulate, true), &Flags::cache, false),
             {{"simulate", "TRUE"}, {"cache", "0"}},
             "",
             {},
             "DefaultModel"},
        Case{"Simulate=yes", kUnknownValue, kDefaults, {}, "", {}, ""},
        Case{"Simulate,Simulate=", S_OK, kDefaults, {}, "", {}, ""},
        Case{" =true", kInvalidValue, kDefaults, {}, "", {}, ""},
        Case{"cache= ", kInvalidValue, kDefaults, {}, "", {}, ""}, // a value of blanks alone
        Case{"Cache=true,Cache=false",
             S_OK,
             with(kDefaults, &Flags::cache, false),
             {{"cache", "false"}},
             "",
             {},
             ""},
        Case{"RangeCheck=VI_FALSE,RecordCoercions=vi_true,QueryInstrStatus=1,InterchangeCheck=TRUE",
             S_OK,
             {true, true, true, false, true, false},
             {{"rangecheck", "VI_FALSE"},
              {"recordcoercions", "vi_true"},
              {"queryinstrstatus", "1"},
              {"interchangecheck", "TRUE"}},
             "",
             {},
             ""},
        Case{"Query Instr Status=true,QueryInstrumentStatus=1",
             S_OK,
             kDefaults,
             {{"query instr status", "true"}, {"queryinstrumentstatus", "1"}},
             "",
             {},
             ""},
        Case{"Simulate=true,DriverSetup=Model=A,RangeCheck=false",
             S_OK,
             with(kDefaults, &Flags::simulate, true),
             {{"simulate", "true"}},
             "Model=A,RangeCheck=false",
             {{"model", "A"}, {"rangecheck", "false"}},
             "A"},
        Case{"driversetup  =Trace=false", S_OK, kDefaults, {}, "Trace=false", {{"trace", "false"}}, ""},
        Case{"DriverSetup Trace=true", S_OK, kDefaults, {{"driversetup trace", "true"}}, "", {}, ""},
        Case{"Cache=false, DriverSetup   ",
             S_OK,
             with(kDefaults, &Flags::cache, false),
             {{"cache", "false"}},
             "",
             {},
             ""},
        Case{"DriverSetup=NumPhases:3", S_OK, kDefaults, {}, "NumPhases:3", {{"numphases", "3"}}, ""},
        Case{"DriverSetup= Model = Zürich ",
             S_OK,
             kDefaults,
             {},
             " Model = Zürich ",
             {{"model", "Zürich"}},
             "Zürich"},
        Case{"Simulate=true,DriverSetup=TraceArray=sometimes",
             kUnknownValue,
             kDefaults,
             {},
             "TraceArray=sometimes",
             {{"tracearray", "sometimes"}},
             ""},
        Case{"DriverSetup=Trace=maybe, Model=B",
             kUnknownValue,
             kDefaults,
             {},
             "Trace=maybe, Model=B",
             {{"model", "B"}, {"trace", "maybe"}},
             "B"}));

// The sink is reached through the driver, so the driver is released only after the last check on
// it.
TEST(DriverSetupTraceKeysTest, IntegersReadAsAtolAndBooleansSwitchTheTrace) {
    TestDriver* driver = CreateTestDriver();
    CTraceSink& sink = *driver->GetTraceSink();
    // "abc" has no digits and reads as 0, and " 12x" reads as 12 because the leading blank is
    // skipped and reading ends at the x.
    ASSERT_EQ(driver->ProcessDriverSetup("TraceSizeMax=abc,TraceArraySizeMax= 12x,TraceSaveInterval=-3,"
                                         "TraceName=run1,TraceTransform=style,TraceArray=1,Trace=VI_TRUE"),
              S_OK);
    EXPECT_EQ(sink.TraceSizeMax, 0);
    EXPECT_EQ(sink.TraceArraySizeMax, 12);
    EXPECT_EQ(sink.TraceSaveInterval, -3);
    EXPECT_EQ(sink.TraceName, "run1");
    EXPECT_EQ(sink.TraceTransform, "style");
    EXPECT_TRUE(sink.TraceArray);
    EXPECT_TRUE(sink.Trace);
    // A size beyond 32 bits is the largest one: tracing neither stops at once (0) nor never
    // (negative).
    for (const char* big : {"4294967296", "2147483648", "18446744073709551617"}) {
        // Each number would go wrong differently if cut to 32 bits: 4294967296 becomes 0,
        // 2147483648 becomes negative, and 18446744073709551617, which is 2 to the power 64 plus
        // 1, becomes 1.
        ASSERT_EQ(driver->ProcessDriverSetup(std::string("TraceSizeMax=") + big +
                                             ",TraceArraySizeMax=" + big + ",TraceSaveInterval=" + big),
                  S_OK);
        EXPECT_EQ(sink.TraceSizeMax, 2147483647) << big;
        EXPECT_EQ(sink.TraceArraySizeMax, 2147483647) << big;
        EXPECT_EQ(sink.TraceSaveInterval, 2147483647) << big;
    }
    // Trace settings outlive a new option string that does not name them.
    ASSERT_EQ(driver->InitializeConfiguration("R", "DriverSetup=Model=B"), S_OK);
    EXPECT_EQ(sink.TraceName, "run1");
    // Switching off while closed just turns tracing off.
    ASSERT_EQ(sink.GetState(), CTraceSink::Closed);
    ASSERT_EQ(driver->ProcessDriverSetup("Trace=false"), S_OK);
    EXPECT_FALSE(sink.Trace);
    driver->Release();
}

} // namespace
