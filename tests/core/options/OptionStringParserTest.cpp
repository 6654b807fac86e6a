/*
 * Checks how an option string is cleaned, split into items and carried into the option fields, the
 * slot lists, the slot map and the product's hook. The fixture owns everything the parser writes
 * to, and parse() turns a refusal into a returned exception, so a test reads the outcome from the
 * code and then from those members. They live through a whole test, so rows and repeated parses
 * also show what a new parse resets and what it keeps. The last two tests call the boolean and
 * integer readers directly, without the cleaning that comes before them in a full parse.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/options/DriverSetupProductHook.h"
#include "core/options/OptionStringParser.h"
#include "core/options/OptionValues.h"
#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"
#include "link/log/FunctionLogger.h"

namespace {

// Raised for an unknown main option and also for a DriverSetup key that the product refuses.
constexpr ErrorCode kBadName = errorCode(0x8004704B);
// Raised for a known name whose value cannot be used, including a name that needs a value and has
// none.
constexpr ErrorCode kBadValue = errorCode(0x8004704C);

// The product's keys as far as these tests need them: it takes its own and refuses the rest.
class RecordingProduct : public DriverSetupProductHook {
public:
    // Keeps a reference only, so the error manager must outlive the product.
    explicit RecordingProduct(const ErrorManager& errors) : errors_(errors) {}
    void ParseDriverSetupOption(const std::string& key, const std::string& value) override {
        // Recorded before the key is judged, so a refused key is in the list as well. The list
        // grows over successive parses, as nothing here clears it.
        received.emplace_back(key, value);
        // Only two keys are accepted. Any other raises, which is how "DriverSetup=Foo=1" ends with
        // kBadName.
        if (key != "individualrelaymode" && key != "pathdelayms") options::raiseBadName(errors_, key);
    }
    std::vector<std::pair<std::string, std::string>> received;

private:
    const ErrorManager& errors_;
};

// Holds the parser together with all its targets, so that each test starts with fresh options and
// closed logs.
class OptionStringParserTest : public ::testing::Test {
protected:
    // The code and text of the failure, or {0, ""} when the string was accepted.
    InternalException parse(const std::string& s) {
        try {
            parser.ParseOptionString(s);
        } catch (const InternalException& e) {
            return e;
        }
        return {0, ""};
    }
    static std::string tempPath(const char* name) { return ::testing::TempDir() + name; }

    // The order of the members matters: they are constructed top to bottom, errors is handed to
    // the loggers, the product and the parser, and the parser also takes references to everything
    // between. It therefore comes last and is destroyed first.
    ErrorManager errors;
    FunctionLogger callLog{errors};
    SelfTestLogger selfTestLog{errors};
    DriverOptions options;
    std::vector<std::string> slotLists;
    std::map<std::string, std::string> slotMap;
    RecordingProduct product{errors};
    OptionStringParser parser{errors, {options, slotLists, slotMap, callLog, selfTestLog, product}};
};

TEST_F(OptionStringParserTest, SeparatorsGoInFrontOfFirstOccurrencesOnly) {
    // The inputs are already lower-case and blank-free because the separator step is called on its
    // own here. In the first row driversetup and logmode get a comma in front, while logfile,
    // which follows "=", gets none.
    const std::pair<std::string, std::string> rows[] = {
        {"simulate=truedriversetup=logfile=a.loglogmode=a",
         "simulate=true,driversetup=logfile=a.log,logmode=a"},
        // Not after "=" or ",", and not at the start.
        {"driversetup=model=x,cache=1", "driversetup=model=x,cache=1"},
        // Only the first occurrence is looked at, even inside a value.
        {"driversetup=logfile=c:\\simulate\\a.logsimulate=1",
         "driversetup=logfile=c:\\,simulate\\a.logsimulate=1"},
        // Names outside the list get no separator.
        {"model=xddsdomainid=3disableinusecheck=1", "model=xddsdomainid=3disableinusecheck=1"},
        // Each search runs on the text as changed so far.
        {"cache=1simulate=0rangecheck=1", "cache=1,simulate=0,rangecheck=1"},
        // A name that is the tail of a longer key does not split that key.
        {"driversetup=selftestlogfile=s.log", "driversetup=selftestlogfile=s.log"},
        {"driversetup=selftestlogfile=s.loglogfile=c.log", "driversetup=selftestlogfile=s.log,logfile=c.log"},
        {"driversetup=preferddsconnection=1", "driversetup=preferddsconnection=1"},
    };
    for (const auto& [input, expected] : rows) {
        // The step changes its argument in place, so it works on a copy of the constant row.
        std::string s = input;
        OptionStringParser::InsertOptionSeparators(s);
        EXPECT_EQ(s, expected);
    }
}

TEST_F(OptionStringParserTest, MainOptions) {
    struct Row {
        std::string input;
        std::function<bool(const DriverOptions&)> check;
    };
    // A bare name is accepted: "Cache,Simulate=True" leaves Cache on. A blank may also stand where
    // a comma is missing: "Simulate=true Cache=false" still gives two options.
    const Row rows[] = {
        {"Simulate = True , Cache = False", [](auto& o) { return o.Simulate && !o.Cache; }},
        {"Cache,Simulate=True", [](auto& o) { return o.Simulate && o.Cache; }},
        {"simulate=1", [](auto& o) { return o.Simulate; }},
        {"SIMULATE=VI_TRUE", [](auto& o) { return o.Simulate; }},
        {"Simulate=true Cache=false", [](auto& o) { return o.Simulate && !o.Cache; }},
        {"QueryInstrStatus=1,RangeCheck=vi_false",
         [](auto& o) { return o.QueryInstrumentStatus && !o.RangeCheck; }},
        {"RecordCoercions=false,InterchangeCheck=0", [](auto& o) { return !o.RecordCoercions; }},
    };
    for (const Row& row : rows) {
        // Cleared before each parse so that a row expecting Simulate cannot pass on what the
        // previous row left behind.
        options.Simulate = false;
        EXPECT_EQ(parse(row.input).code, 0) << row.input;
        EXPECT_TRUE(row.check(options)) << row.input;
    }
}

TEST_F(OptionStringParserTest, BadNamesAndValues) {
    struct Row {
        std::string input;
        ErrorCode code;
        // The text expected in place of %s: the refused name or value, lower-cased.
        std::string insert;
    };
    // RecordCoercions and InterchangeCheck can be switched off but not on, so "true" is a bad
    // value for them. LogFile is known inside DriverSetup only and is a bad name among the main
    // options. LurakTimeout=-1 is a well-formed integer, so its refusal comes from the option's
    // own limit and not from the number reader.
    const Row rows[] = {
        {"Simulate=Yes", kBadValue, "yes"},
        {"RecordCoercions=true", kBadValue, "true"},
        {"InterchangeCheck=TRUE", kBadValue, "true"},
        {"InterchangeCheck=maybe", kBadValue, "maybe"},
        {"Trace=true", kBadName, "trace"},
        {"Simulate=1,LogFile=a.log", kBadName, "logfile"},
        {"=1", kBadName, ""},
        {"DriverSetup=LurakTimeout=-1", kBadValue, "-1"},
        {"DriverSetup=Foo=1", kBadName, "foo"},
        {"DriverSetup=DDSData=2", kBadValue, "2"},
        {"DriverSetup=LogLevel=high", kBadValue, "high"},
        {"DriverSetup=Slots=(103-101)", kBadValue, "(103-101)"},
        // Nothing follows the name: no value at all.
        {"Simulate=1 DriverSetup", kBadValue, ""},
    };
    // The wording is spelled out here, so a changed message fails the test even if the code stays
    // the same.
    const std::map<ErrorCode, std::string> templates = {
        {kBadName, "The %s name in the option string is unknown."},
        {kBadValue, "The %s value in the option string is unknown."}};
    for (const Row& row : rows) {
        const InternalException e = parse(row.input);
        EXPECT_EQ(e.code, row.code) << row.input;
        std::string text = templates.at(row.code);
        // The placeholder is two characters long. For "=1" the insert is empty and two blanks
        // remain side by side in the message.
        text.replace(text.find("%s"), 2, row.insert);
        EXPECT_EQ(e.message, text) << row.input;
    }
}

TEST_F(OptionStringParserTest, BlankStringOnlyResets) {
    // These three are filled beforehand to tell apart what a blank string resets (Simulate and the
    // slot lists) from what it leaves (the DriverSetup text).
    options.Simulate = true;
    options.DriverSetup = "model=x";
    slotLists = {"1"};
    EXPECT_EQ(parse(" \t\r\n\v\f").code, 0);
    EXPECT_FALSE(options.Simulate);
    EXPECT_EQ(options.DriverSetup, "model=x");
    EXPECT_TRUE(slotLists.empty());
    EXPECT_TRUE(product.received.empty());
}

TEST_F(OptionStringParserTest, DriverSetupKeys) {
    struct Row {
        std::string input;
        std::function<bool(const DriverOptions&)> check;
    };
    // Blanks vanish inside values too, so "M 9 X" is read as m9x. DDSConnection and
    // PreferDDSConnection each switch on both DDSControl and DDSData, which can also be set one by
    // one. "12ms" counts as 12, as the number reader stops at the first character that is no
    // digit. The row starting with DebugPrint mainly shows that its keys are accepted: its check
    // looks only at Model, which must be empty again after the rows before it.
    const Row rows[] = {
        {"DriverSetup=Model=M 9 X", [](auto& o) { return o.Model == "m9x"; }},
        {"DriverSetup=DDSConnection=true", [](auto& o) { return o.DDSControl && o.DDSData; }},
        {"DriverSetup=PreferDDSConnection=1", [](auto& o) { return o.DDSControl && o.DDSData; }},
        {"DriverSetup=DDSControl=1,DDSData=0", [](auto& o) { return o.DDSControl && !o.DDSData; }},
        {"DriverSetup=DDSNetworkInterface=eth0,DDSDomainId=7",
         [](auto& o) { return o.DDSNetworkInterface == "eth0" && o.DDSDomainId == 7; }},
        {"DriverSetup=DDSDebugLevel=2 DDSTransportDebugLevel=3",
         [](auto& o) { return o.DDSDebugLevel == 2 && o.DDSTransportDebugLevel == 3; }},
        {"DriverSetup=LurakTimeout=12ms", [](auto& o) { return o.LurakTimeout == 12; }},
        {"DriverSetup=PreferPCIeConnection=1,DataReaderEnabled=0",
         [](auto& o) { return o.PreferPCIeConnection && !o.DataReaderEnabled; }},
        {"DriverSetup=DebugPrint=1,LogLevel=3,AllowInvalidCal=0,InitializedFromIVI=1",
         [](auto& o) { return o.Model.empty(); }},
        {"DriverSetup=Trace=true,TraceName=x,TraceArray=1,TraceArraySizeMax=9,TraceSizeMax=9,"
         "TraceSaveInterval=1",
         [](auto& o) { return o.DriverSetup.starts_with("trace=true"); }},
        // A key given twice takes the later value.
        {"DriverSetup=Model=a,Model=b", [](auto& o) { return o.Model == "b"; }},
        // A comma inside parentheses stays in the item.
        {"DriverSetup=Model=(a,b),LogMode=a", [](auto& o) { return o.Model == "(a,b)" && o.LogMode == "a"; }},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(parse(row.input).code, 0) << row.input;
        EXPECT_TRUE(row.check(options)) << row.input;
    }
    // Checked once after all rows, since the list is not cleared between them: none of these keys
    // may reach the product.
    EXPECT_TRUE(product.received.empty());
}

TEST_F(OptionStringParserTest, UnknownKeysGoToTheProduct) {
    // Only a blank parts the two keys, yet they must arrive as two pairs, lower-cased and in the
    // order given.
    EXPECT_EQ(parse("DriverSetup=IndividualRelayMode=True PathDelayMs=5").code, 0);
    const std::vector<std::pair<std::string, std::string>> expected = {{"individualrelaymode", "true"},
                                                                       {"pathdelayms", "5"}};
    EXPECT_EQ(product.received, expected);
}

TEST_F(OptionStringParserTest, SlotsInDriverSetup) {
    EXPECT_EQ(parse("DriverSetup=Slots=(101,102),LogMode=a").code, 0);
    // The mainframe digit is dropped and the slots of one mainframe share a list: 101 and 102
    // become "1,2".
    EXPECT_EQ(slotLists, std::vector<std::string>{"1,2"});
    EXPECT_EQ(options.LogMode, "a");
    // The stored text is the cleaned one, lower-case and without blanks, and does not include the
    // leading "driversetup=".
    EXPECT_EQ(options.DriverSetup, "slots=(101,102),logmode=a");

    // Works without parentheses because the first character is skipped as if it were the opening
    // one: "101" is read as "01", which is slot 1.
    EXPECT_EQ(parse("DriverSetup=Slots=101").code, 0);
    EXPECT_EQ(slotLists, std::vector<std::string>{"1"});

    // Both lists are kept; a new parse starts afresh.
    EXPECT_EQ(parse("DriverSetup=Slots=(101=a),Slots=(205,101=b)").code, 0);
    // The first key adds "1". The second adds its lists in mainframe order, so 101 gives "1"
    // before 205 gives "5", although 205 is written first.
    EXPECT_EQ(slotLists, (std::vector<std::string>{"1", "1", "5"}));
    // Slot 101 is named in both keys; the value given first, a, stays and b is not taken over.
    EXPECT_EQ(slotMap, (std::map<std::string, std::string>{{"101", "a"}}));
}

TEST_F(OptionStringParserTest, DriverSetupTextOutlivesTheNextParseButFieldsDoNot) {
    EXPECT_EQ(parse("DriverSetup=Model=x").code, 0);
    EXPECT_EQ(options.Model, "x");
    // An empty string resets Model but leaves the DriverSetup text of the earlier parse.
    EXPECT_EQ(parse("").code, 0);
    EXPECT_EQ(options.DriverSetup, "model=x");
    EXPECT_TRUE(options.Model.empty());
    // Naming DriverSetup with nothing after "=" does replace the stored text, here with an empty
    // one. This differs from the bare name without "=", which is refused.
    EXPECT_EQ(parse("driversetup=").code, 0);
    EXPECT_EQ(options.DriverSetup, "");
}

TEST_F(OptionStringParserTest, LogFilesOpenOnlyWhenTheWholeStringWasAccepted) {
    const std::string dir = ::testing::TempDir();
    // The parser lower-cases paths along with the rest of the string. With a capital in the
    // folder's name, the log would be looked for in another place wherever file names are
    // case-sensitive.
    for (char c : dir)
        if (c >= 'A' && c <= 'Z') GTEST_SKIP() << "the temporary folder's name is not lower-case";
    const std::string callPath = tempPath("options_call.log");
    const std::string selfTestPath = tempPath("options_selftest.log");
    // A file left by an earlier run would make the check below, that no file was created, fail for
    // the wrong reason.
    std::remove(callPath.c_str());

    // LogFile comes first and is fine in itself, but the later Foo is refused. The file must be
    // neither open nor created, so opening has to wait until the last item was read.
    EXPECT_EQ(parse("DriverSetup=LogFile=" + callPath + ",Foo=1").code, kBadName);
    EXPECT_FALSE(callLog.isOpen());
    EXPECT_FALSE(std::ifstream(callPath).good());

    // Here every name is known, and it is the log mode q that is refused, with a code of its own
    // and not kBadValue.
    EXPECT_EQ(parse("DriverSetup=LogFile=" + callPath + ",LogMode=q").code, errorCode(0x80044053));
    EXPECT_FALSE(callLog.isOpen());

    EXPECT_EQ(parse("Simulate=true DriverSetup=LogFile=" + callPath + " SelfTestLogFile=" + selfTestPath +
                    " LogMode=a")
                  .code,
              0);
    EXPECT_TRUE(callLog.isOpen());
    EXPECT_TRUE(selfTestLog.isOpen());
    EXPECT_TRUE(options.Simulate);
    // Both logs are closed before their files are removed, as some platforms do not delete a file
    // that is still open.
    callLog.closeFile();
    selfTestLog.closeFile();
    std::remove(callPath.c_str());
    std::remove(selfTestPath.c_str());
}

TEST(OptionValuesTest, Booleans) {
    ErrorManager errors;
    for (const char* t : {"true", "vi_true", "1"})
        EXPECT_TRUE(options::ParseBool(errors, t));
    for (const char* f : {"false", "vi_false", "0"})
        EXPECT_FALSE(options::ParseBool(errors, f));
    // The match is exact and case-sensitive: "True" is refused here, while "Simulate = True"
    // passes in a full parse because the string was lower-cased and stripped of blanks first.
    for (const char* bad : {"", "yes", "True", "01", "true "})
        EXPECT_THROW(options::ParseBool(errors, bad), InternalException) << bad;
}

TEST(OptionValuesTest, Integers) {
    ErrorManager errors;
    // Text after the digits is ignored, so "007x" gives 7. The lowest value is written as a
    // subtraction because 2147483648 itself does not fit a 32-bit int.
    const std::pair<const char*, std::int32_t> good[] = {
        {"12ms", 12}, {"+7", 7}, {"-0", 0}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"007x", 7}};
    for (const auto& [text, value] : good)
        EXPECT_EQ(options::ParseInt(errors, text), value) << text;
    // Refused are texts without a digit directly after the optional sign, and numbers outside 32
    // bits: 2147483648 is one above the highest value, -2147483649 one below the lowest. The
    // twenty-digit number would overflow 64 bits as well.
    for (const char* bad : {"", "-", "+", "x1", "+-1", "2147483648", "-2147483649", "99999999999999999999"}) {
        try {
            options::ParseInt(errors, bad);
            // Records the failure without leaving the loop, so the remaining texts are still
            // tried.
            ADD_FAILURE() << bad;
        } catch (const InternalException& e) {
            EXPECT_EQ(e.code, kBadValue);
            EXPECT_EQ(e.message, errors.formatMessage(kBadValue, bad));
        }
    }
}

} // namespace
