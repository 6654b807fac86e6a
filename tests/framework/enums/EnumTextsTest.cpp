/*
 * Checks the conversions between enum values and three kinds of text: display texts, command
 * strings and the names of constants. The display tests walk each table row by row through its own
 * look-up and then pin chosen values. The converter tests go from value to text and back,
 * including input that has no match, and the look-ups of converters by name must give null for a
 * name they do not know.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/enums/EnumCommandConverter.h"
#include "framework/enums/EnumNameConverter.h"
#include "framework/enums/EnumTexts.h"

namespace {

using namespace framework;

// Pairs a table with the look-up function that should read it, so that one loop can test them all.
// The row count includes the end marker: 11 means ten real values and the marker.
struct TableCase {
    const char* name;
    std::span<const EnumText> (*table)();
    const char* (*lookUp)(std::int32_t);
    std::size_t rows;
};

const TableCase kTables[] = {
    {"PathCapability", PathCapabilityTexts, GetPathCapabilityText, 11},
    {"ScanMode", ScanModeTexts, GetScanModeText, 4},
    {"IviScanMode", IviScanModeTexts, GetIviScanModeText, 4},
    {"RelayState", RelayStateTexts, GetRelayStateText, 6},
    {"Detection", DetectionTexts, GetDetectionText, 5},
    {"TriggerInput", TriggerInputTexts, GetTriggerInputText, 23},
    {"AdvancedOutput", AdvancedOutputTexts, GetAdvancedOutputText, 22},
    {"IviTriggerInput", IviTriggerInputTexts, GetIviTriggerInputText, 22},
    {"IviAdvancedOutput", IviAdvancedOutputTexts, GetIviAdvancedOutputText, 22},
};

// Every table: its size, the end marker last, each value once, and each row found by its look-up.
TEST(EnumTextsTest, EveryTableEndsWithTheMarkerAndFindsEachRow) {
    for (const TableCase& t : kTables) {
        SCOPED_TRACE(t.name);
        auto rows = t.table();
        // This has to be an assertion: it ends the test on a wrong size, so back() below is not
        // called on an empty table.
        ASSERT_EQ(rows.size(), t.rows);
        EXPECT_EQ(rows.back().value, -200);
        EXPECT_STREQ(rows.back().text, "Undefined");
        std::set<std::int32_t> seen;
        // The marker row is left out here and checked on its own. insert() reports false for a
        // value already in the set, which is how a duplicate row shows up.
        for (const EnumText& row : rows.first(rows.size() - 1)) {
            EXPECT_TRUE(seen.insert(row.value).second) << row.value;
            EXPECT_STREQ(t.lookUp(row.value), row.text);
        }
        EXPECT_STREQ(t.lookUp(-200), "Undefined");
        EXPECT_STREQ(t.lookUp(999999), "Undefined");
    }
}

TEST(EnumTextsTest, ValuesThatDifferBetweenProductAndClass) {
    struct Case {
        const char* (*lookUp)(std::int32_t);
        std::int32_t value;
        const char* text;
    };
    // The same number can mean different things in the product's enum and in the class's: scan
    // mode 2 is "None" in one and "Break after make" in the other. Swapping two tables would
    // therefore fail here even where their sizes agree.
    const Case cases[] = {
        {GetScanModeText, 2, "None"},
        {GetIviScanModeText, 2, "Break after make"},
        {GetScanModeText, 0, "Break before make"},
        {GetTriggerInputText, 4, "Undefined"},
        {GetTriggerInputText, 1003, "BPL3"},
        {GetTriggerInputText, 1107, "PXI7"},
        {GetTriggerInputText, 1120, "PXIe_DStarB"},
        {GetAdvancedOutputText, 1121, "PXIe_DStarC"},
        {GetAdvancedOutputText, 1, "Undefined"},
        {GetIviTriggerInputText, 114, "TTL3"},
        {GetIviTriggerInputText, 146, "RTSI6"},
        {GetIviAdvancedOutputText, 5, "GPIBSRQ"},
        {GetIviAdvancedOutputText, 3, "Undefined"},
        {GetRelayStateText, 1004, "Indeterminate"},
        {GetRelayStateText, 603, "Commanded closed"},
        {GetDetectionText, 1003, "Low"},
        {GetPathCapabilityText, 109, "Wire mode mismatch"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.lookUp(c.value), c.text) << c.value;
}

TEST(EnumCommandConverterTest, VariantBoolWritesOneForEitherTrueAndReadsTrimmedText) {
    const IEnumCommandConverter& bools = VariantBoolConverter();
    std::string command;
    // VARIANT_TRUE is -1, but a plain 1 counts as true too. Both write "1", while reading "1"
    // gives -1, so a value of 1 does not survive the round trip unchanged.
    for (auto [value, text] : {std::pair{1, "1"}, {-1, "1"}, {0, "0"}}) {
        ASSERT_TRUE(bools.ValueToCommand("AnyModel", value, command)) << value;
        EXPECT_EQ(command, text);
    }
    EXPECT_FALSE(bools.ValueToCommand("", 2, command));
    // 65537 is 65536 + 1, so cutting it to 16 bits before the check would leave 1 and accept it.
    EXPECT_FALSE(bools.ValueToCommand("", 65537, command)); // no wrap into 1

    struct Case {
        const char* text;
        bool known;
        std::int32_t value;
    };
    for (Case c :
         {Case{"1", true, -1}, {" 1\t", true, -1}, {"0", true, 0}, {"true", false, 0}, {"", false, 0}}) {
        std::int32_t value = 77;
        EXPECT_EQ(bools.CommandToValue("", c.text, value), c.known) << c.text;
        // The output is compared just for known texts; after a failed conversion the test asks
        // nothing of it.
        if (c.known) {
            EXPECT_EQ(value, c.value);
        }
    }
    EXPECT_EQ(bools.LongestCommandLength(), 1);
}

TEST(EnumCommandConverterTest, RegistryKnowsOnlyVariantBoolInAnyCase) {
    // Comparing addresses demands that the registry hands out the very object behind
    // VariantBoolConverter(), not an equal one.
    EXPECT_EQ(FindEnumCommandConverter("VARIANT_BOOL", "IIviDriver.Cache"), &VariantBoolConverter());
    EXPECT_EQ(FindEnumCommandConverter("variant_bool", ""), &VariantBoolConverter());
    for (const char* other : {"ScanMode", "ZeltoSwitchPathCapabilityEnum", "Nothing", ""})
        EXPECT_EQ(FindEnumCommandConverter(other, ""), nullptr) << other;
}

TEST(EnumCommandConverterTest, ModelEntriesWinOverFamilyAndCommonEntries) {
    ModelFamilyTable models;
    // The table is filled in both directions, family to models and model to family, and the two
    // maps have to agree.
    models.families["F"] = {"M1", "M2"};
    models.modelFamily = {{"M1", "F"}, {"M2", "F"}};
    using Cmd = CEnumCommand<short>;
    std::vector<std::unique_ptr<Cmd>> entries;
    // The first argument says whom the entry is for: a model, a family, or, when empty, any model
    // without a closer match. All the entries map the same value 1, so the command that comes back
    // shows which one was chosen.
    entries.push_back(std::make_unique<Cmd>("", std::vector<Cmd::Item>{{1, {"ANY"}}}));
    // The first text is the one written for the value; the second is accepted as well when a
    // command is read back.
    entries.push_back(std::make_unique<Cmd>("M1", std::vector<Cmd::Item>{{1, {"ONE", "UNO"}}}));
    entries.push_back(std::make_unique<Cmd>("F", std::vector<Cmd::Item>{{1, {"FAMILYLONG"}}}));
    entries.push_back(std::make_unique<Cmd>("Unknown", std::vector<Cmd::Item>{{1, {"LOST"}}}));
    // The entries are moved into the converter, so the local vector must not be used after this
    // line.
    CEnumCommandConverter<short> conv(std::move(entries), models);

    std::string command;
    struct Case {
        const char* model;
        const char* command;
    };
    // M1 has an entry of its own, M2 reaches the one of its family F, and Other, which belongs to
    // no family, is left with the common one.
    for (Case c : {Case{"M1", "ONE"}, {"M2", "FAMILYLONG"}, {"Other", "ANY"}}) {
        ASSERT_TRUE(conv.ValueToCommand(c.model, 1, command)) << c.model;
        EXPECT_EQ(command, c.command) << c.model;
    }
    std::int32_t value = 0;
    EXPECT_TRUE(conv.CommandToValue("M1", "UNO", value));
    // UNO stands in M1's own entry, so M2 must not accept it although both belong to F.
    EXPECT_FALSE(conv.CommandToValue("M2", "UNO", value));
    EXPECT_EQ(conv.LongestCommandLength(), 10); // counts stored and unstored entries alike
}

} // namespace

namespace {

TEST(EnumNameConverterTest, EveryEnumNamesItsConstantsBothWays) {
    struct Case {
        const char* enumName;
        std::int32_t value;
        const char* constant;
    };
    // The constant's name cannot be derived from the display text: trigger input 1120 shows as
    // "PXIe_DStarB" but its constant ends in PXIe_DSTARB.
    const Case cases[] = {
        {"ZeltoSwitchPathCapabilityEnum", 100, "ZeltoSwitchPathAvailable"},
        {"ZeltoSwitchPathCapabilityEnum", 109, "ZeltoSwitchPathWireModeMismatch"},
        {"ZeltoSwitchScanModeEnum", 2, "ZeltoSwitchScanModeNone"},
        {"ZeltoSwitchTriggerInputEnum", 1005, "ZeltoSwitchTriggerInputBPL5"},
        {"ZeltoSwitchTriggerInputEnum", 1120, "ZeltoSwitchTriggerInputPXIe_DSTARB"},
        {"ZeltoSwitchAdvancedOutputEnum", 1107, "ZeltoSwitchAdvancedOutputPXI7"},
        {"ZeltoSwitchRelayStateEnum", 1004, "ZeltoSwitchRelayStateIndeterminate"},
        {"ZeltoSwitchSelfTestStatusEnum", 5, "ZeltoSwitchSelfTestStatusError"},
        {"ZeltoSwitchDetectionEnum", 1000, "ZeltoSwitchDetectionRise"},
        {"IviSwtchPathCapabilityEnum", 6, "IviSwtchPathChannelNotAvailable"},
        {"IviSwtchScanModeEnum", 0, "IviSwtchScanModeNone"},
        {"IviSwtchTriggerInputEnum", 146, "IviSwtchTriggerInputRTSI6"},
        {"IviSwtchAdvancedOutputEnum", 5, "IviSwtchAdvancedOutputGPIBSRQ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.constant);
        const framework::IEnumNameConverter* conv = framework::EnumNameConverter(c.enumName);
        // Ends the test on an unknown enum name, since the converter is dereferenced next.
        ASSERT_NE(conv, nullptr);
        std::string name;
        // No case expects -1, so an output that was never written fails the comparison below.
        std::int32_t value = -1;
        ASSERT_TRUE(conv->ValueToName(c.value, name));
        EXPECT_EQ(name, c.constant);
        ASSERT_TRUE(conv->NameToValue(c.constant, value));
        EXPECT_EQ(value, c.value);
        // The marker value of the text tables has no constant, so the conversion must fail rather
        // than return "Undefined".
        EXPECT_FALSE(conv->ValueToName(-200, name));
    }
    // The full type name is needed; the short name used for the text tables finds nothing.
    EXPECT_EQ(framework::EnumNameConverter("ScanMode"), nullptr);
}

} // namespace
