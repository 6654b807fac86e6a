// docs/attributes.md is what the attribute table prints, and what its "applies to" column says is
// how the attributes behave.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "AttributeDocument.h"
#include "driver/module/DriverObjectMap.h"
#include "ivic/attributes/AttributeTable.h"

namespace {

// Binary mode keeps every byte, so the comparison of documents below is exact. A file that cannot
// be opened gives an empty string and no error, which is why the callers assert that the header
// text is not empty.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

constexpr ViStatus kUnknownName = static_cast<ViStatus>(0xBFFA0067);
const std::string kHeaderPath = ZELTO_SOURCE_DIR "/include/ZeltoSwitch.h";

TEST(AttributeDocument, TheCommittedListIsWhatTheTablePrints) {
    const std::string header = fileText(kHeaderPath);
    ASSERT_FALSE(header.empty()) << kHeaderPath;
    // The comparison stands inside EXPECT_TRUE, so a mismatch prints the command to run and not
    // two whole documents.
    EXPECT_TRUE(fileText(ZELTO_SOURCE_DIR "/docs/attributes.md") == attrdoc::attributeDocument(header))
        << "docs/attributes.md differs from the driver's attribute table; regenerate it with: "
        << attrdoc::kRegenerateCommand;
}

TEST(AttributeDocument, EveryRowNeedsItsOwnMacroAndEveryMacroARow) {
    const std::string header = fileText(kHeaderPath);
    // This must match the header byte for byte, spacing and newline included; if the header is
    // laid out anew, the ASSERT_NE below stops the test before anything is erased.
    const std::string line = "#define IVISWTCH_ATTR_SCAN_DELAY 1250025\n";
    const std::size_t at = header.find(line);
    ASSERT_NE(at, std::string::npos);
    std::string without = header;
    without.erase(at, line.size());
    EXPECT_THROW(attrdoc::attributeDocument(without), std::runtime_error) << "a row without a name";
    EXPECT_THROW(attrdoc::attributeDocument(header + "#define ZELTOSWITCH_ATTR_NOT_THERE 1159999\n"),
                 std::runtime_error)
        << "a name without a row";
    // The scan delay macro already names 1250025, so this adds a second name for an existing row,
    // not a name without one.
    EXPECT_THROW(attrdoc::attributeDocument(header + "#define ZELTOSWITCH_ATTR_DELAY_AGAIN 1250025\n"),
                 std::runtime_error)
        << "two names of one ID";
}

// Reads an attribute with the getter of its type.
ViStatus readAttribute(ViSession vi, const char* selector, const ivic::AttributeRow& row) {
    // The values are thrown away; callers look at the status alone.
    ViInt32 i32 = 0;
    ViReal64 real = 0;
    ViBoolean flag = VI_FALSE;
    char text[512];
    // The row's own type picks the getter, so a wrong-type refusal cannot hide how the selector
    // was treated.
    switch (ivic::attributeTypeCode(row.entry)) {
    case 1:
        return ZeltoSwitch_GetAttributeViInt32(vi, selector, row.id, &i32);
    case 3:
        return ZeltoSwitch_GetAttributeViReal64(vi, selector, row.id, &real);
    case 4:
        return ZeltoSwitch_GetAttributeViBoolean(vi, selector, row.id, &flag);
    case 6:
        return ZeltoSwitch_GetAttributeViString(vi, selector, row.id, sizeof text, text);
    }
    return ZELTOSWITCH_ERROR_GENERIC;
}

// An item attribute parses its selector and finds its own kind of item only; a session attribute
// ignores the selector and, unless it reaches past the session, needs one.
TEST(AttributeDocument, WhatEachRowAppliesToIsHowItBehaves) {
    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    setenv("ZeltoLibs", ZELTO_TEST_DATA_DIR, 1);
    char resource[] = "sim";
    ViSession vi = VI_NULL;
    ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource, VI_FALSE, VI_FALSE,
                                          "Simulate=true, DriverSetup=Slots=(1=attenpio)", &vi),
              VI_SUCCESS);
    // An item of each kind on the card; an item attribute finds its own kind's name only.
    const std::pair<ivic::AppliesTo, const char*> itemNames[] = {{ivic::AppliesTo::Channel, "1!IN"},
                                                                 {ivic::AppliesTo::Attenuator, "1!ATT1"},
                                                                 {ivic::AppliesTo::ParallelIO, "1!P0"}};
    for (const ivic::AttributeRow& row : ivic::attributeRows()) {
        SCOPED_TRACE(row.id);
        // The two session kinds take no selector; every other kind names an item.
        const bool items =
            row.appliesTo != ivic::AppliesTo::Session && row.appliesTo != ivic::AppliesTo::AnySession;
        for (const auto& [kind, name] : itemNames) {
            const bool unknown = readAttribute(vi, name, row) == kUnknownName;
            // An attenuator row, for example, must not know "1!IN" or "1!P0" but must find
            // "1!ATT1", while a session row must call none of the three unknown. Only the
            // unknown-name status counts here: a read that fails for another reason still passes.
            EXPECT_EQ(unknown, items && kind != row.appliesTo) << name;
        }
        const bool badlyFormed = readAttribute(vi, "[1!P0", row) == ZELTOSWITCH_ERROR_BADLY_FORMED_SELECTOR;
        EXPECT_EQ(badlyFormed, items) << "a selector without its closing bracket";
        // Rows of kind AnySession are left out because they may be read without a session. Errors
        // are negative, so any status below VI_SUCCESS will do.
        if (row.appliesTo != ivic::AppliesTo::AnySession) {
            EXPECT_LT(readAttribute(VI_NULL, "", row), VI_SUCCESS) << "read without a session";
        }
    }
    ZeltoSwitch_close(vi);
}

} // namespace
