/*
 * Checks one status table through its lookups and by walking its rows. A parameterized test feeds
 * HRESULT bit patterns to statusForHResult and compares the status, or the absence of one.
 * Separate tests look up texts by status, then go through statusRows() for duplicates, empty texts
 * and fixed totals. The last test parses the renumbering rows out of docs/interfaces.md and
 * matches them with the table in both directions, so the document and the table have to change
 * together.
 */
#include "ivic/status/StatusTable.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace ivic {
namespace {

struct MappingCase {
    std::uint32_t hresult;
    std::optional<std::uint32_t> status; // none: no row, the caller answers 0x80000000
};

class HResultMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(HResultMapping, MapsTheRowsAndNothingElse) {
    auto got = statusForHResult(hresultFromBits(GetParam().hresult));
    if (!GetParam().status) {
        EXPECT_FALSE(got.has_value());
        return;
    }
    // Stops here when no row was found, because the next line dereferences the optional.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(static_cast<std::uint32_t>(*got), *GetParam().status);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Statuses, HResultMapping, ::testing::Values(
    MappingCase{0x80042015, 0xBFFA2015},   // switch-class codes keep their low 16 bits
    MappingCase{0x80047000, 0xBFFA0000},   // IVI inherent codes keep their low byte
    MappingCase{0x80047067, 0xBFFA0067},
    MappingCase{0x80044000, 0xBFFA51A0},   // the driver's own codes are renumbered
    MappingCase{0x80044053, 0xBFFA51AB},
    MappingCase{0x8004401B, 0xBFFA51C2},
    MappingCase{0x80044422, 0xBFFA4422},
    MappingCase{0x800440FF, 0xBFFA40FF},
    MappingCase{0x00047065, 0x3FFA0065},   // warnings
    MappingCase{0x00042002, 0x3FFA2002},
    MappingCase{0x00000000, 0x00000000},
    MappingCase{0x80018003, 0xBFFA0013},   // the core's refusals of a scan delay and a scan mode
    MappingCase{0x80018004, 0xBFFA0013},
    MappingCase{0x80018005, std::nullopt},
    MappingCase{0x00000001, std::nullopt}, // S_FALSE
    MappingCase{0x8007000E, std::nullopt}, // E_OUTOFMEMORY
    MappingCase{0x80070057, std::nullopt}, // E_INVALIDARG
    MappingCase{0x80047005, std::nullopt}, // an inherent code between listed ones
    MappingCase{0x80044055, std::nullopt},
    MappingCase{0xBAAD0001, std::nullopt}));
// clang-format on

TEST(StatusMessages, TextsOfTheTable) {
    EXPECT_STREQ(statusMessage(ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE), "Invalid session handle.");
    EXPECT_STREQ(statusMessage(ZELTOSWITCH_ERROR_ATTR_NOT_WRITEABLE), "Attribute is read-only.");
    EXPECT_STREQ(statusMessage(static_cast<ViStatus>(0xBFFA2015)),
                 "A channel cannot be connected to itself.");
    // The text comes back as a raw format: its %s places are still unfilled.
    EXPECT_STREQ(statusMessage(static_cast<ViStatus>(0xBFFA51A4)),
                 "The value of %s (%s) conflicts with the value of %s (%s).");
    EXPECT_STREQ(statusMessage(0), "Success.");
    // A status without a text gives an empty string, not a null pointer, which EXPECT_STREQ would
    // tell apart from "".
    EXPECT_STREQ(statusMessage(static_cast<ViStatus>(0xBFFA51B3)), "");
    EXPECT_STREQ(statusMessage(static_cast<ViStatus>(0x12345678)), "");
}

TEST(StatusMessages, TableShapeHoldsEveryStatusOnceWithAText) {
    std::set<ViStatus> statuses;
    std::set<HRESULT> hresults;
    std::size_t mapped = 0;
    for (const StatusRow& row : statusRows()) {
        EXPECT_TRUE(statuses.insert(row.status).second) << std::hex << row.status;
        EXPECT_NE(std::string(row.text), "") << std::hex << row.status;
        // A row may lack an HRESULT: 147 statuses less 142 mapped leaves five such rows. Adding or
        // removing a row means changing these totals.
        if (row.hresult) {
            ++mapped;
            EXPECT_TRUE(hresults.insert(*row.hresult).second) << std::hex << *row.hresult;
        }
    }
    EXPECT_EQ(statuses.size(), 147u);
    EXPECT_EQ(mapped, 142u);
}

// docs/interfaces.md lists the renumbered driver codes for COM clients: its rows are the table's,
// every one of them.
TEST(StatusMessages, TheDocumentedRenumberingIsTheTables) {
    std::ifstream in(ZELTO_SOURCE_DIR "/docs/interfaces.md");
    std::stringstream document;
    document << in.rdbuf();
    const std::string text = document.str();
    ASSERT_FALSE(text.empty());
    // The match starts at the newline before a row and stops at its last bar, leaving the next
    // newline for the row below; consuming it would skip every second row. Hex digits must be
    // upper case.
    const std::regex row(R"(\n\| (0x8004[0-9A-F]{4}) \| (0xBFFA[0-9A-F]{4}) \| ([^\n]*) \|)");
    std::map<std::uint32_t, std::pair<std::uint32_t, std::string>> documented;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it)
        documented[std::stoul((*it)[1], nullptr, 16)] = {std::stoul((*it)[2], nullptr, 16), (*it)[3]};
    std::size_t renumbered = 0;
    for (const StatusRow& row : statusRows()) {
        if (!row.hresult) continue;
        const auto bits = static_cast<std::uint32_t>(*row.hresult);
        // Both ends are included. Codes such as 0x800440FF and 0x80044422 lie above the range and
        // keep their low 16 bits, so they are not counted as renumbered.
        if (bits < 0x80044000u || bits > 0x80044054u) continue;
        ++renumbered;
        const auto found = documented.find(bits);
        // Has to be fatal, since the lines below dereference found.
        ASSERT_NE(found, documented.end()) << std::hex << bits;
        EXPECT_EQ(found->second.first, static_cast<std::uint32_t>(row.status)) << std::hex << bits;
        EXPECT_EQ(found->second.second, row.text) << std::hex << bits;
    }
    // The loop finds each renumbered row in the document; equal counts then rule out documented
    // codes that the table lacks.
    EXPECT_EQ(documented.size(), renumbered);
}

} // namespace
} // namespace ivic
