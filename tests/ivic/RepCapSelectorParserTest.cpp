#include "ivic/selector/RepCapSelectorParser.h"

#include <gtest/gtest.h>

namespace ivic {
namespace {

constexpr ViStatus kOk = VI_SUCCESS;
constexpr ViStatus kLevels = ZELTOSWITCH_ERROR_INVALID_NUMBER_OF_LEVELS_IN_SELECTOR;
constexpr ViStatus kRange = ZELTOSWITCH_ERROR_INVALID_RANGE_IN_SELECTOR;
constexpr ViStatus kBad = ZELTOSWITCH_ERROR_BADLY_FORMED_SELECTOR;

struct SelectorCase {
    const char* selector;
    bool allowRanges;
    ViStatus status;
    std::vector<std::string> items; // each path joined with ":"; checked only on success
};

std::string joined(const RepCapSelectorParser::Path& path) {
    std::string s;
    for (std::size_t i = 0; i < path.size(); ++i)
        s += (i ? ":" : "") + path[i];
    return s;
}

class SelectorTable : public ::testing::TestWithParam<SelectorCase> {};

TEST_P(SelectorTable, ParsesToPathsOrRefuses) {
    const SelectorCase& c = GetParam();
    RepCapSelectorParser parser(c.selector);
    ASSERT_EQ(parser.Parse(c.allowRanges), c.status) << (c.selector ? c.selector : "(null)");
    if (c.status != kOk) return;
    std::vector<std::string> got;
    for (const auto& item : parser.items())
        got.push_back(joined(item));
    EXPECT_EQ(got, c.items);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Selectors, SelectorTable, ::testing::Values(
    // empty and null: one path whose only name is empty
    SelectorCase{"", false, kOk, {""}},
    SelectorCase{nullptr, false, kOk, {""}},
    // nothing to select, but no error
    SelectorCase{"  \t ", false, kOk, {}},
    SelectorCase{",,,", false, kOk, {}},
    SelectorCase{"[]", false, kOk, {}},
    // lists, bracketed lists, levels
    SelectorCase{"CH1,CH2", false, kOk, {"CH1", "CH2"}},
    SelectorCase{"[CH1,CH2]", false, kOk, {"CH1", "CH2"}},
    SelectorCase{" CH1 , CH2 ", false, kOk, {"CH1", "CH2"}},
    SelectorCase{"[A,B]:[X,Y]", false, kOk, {"A:X", "A:Y", "B:X", "B:Y"}},
    SelectorCase{"A:X,B:Y", false, kOk, {"A:X", "B:Y"}},
    SelectorCase{"A:X,A:Y", false, kOk, {"A:X", "A:Y"}},
    SelectorCase{"CH1:X", false, kOk, {"CH1:X"}},
    SelectorCase{"::A::", false, kOk, {"A"}},
    SelectorCase{"1!CH5", false, kOk, {"1!CH5"}},
    SelectorCase{"A,B:X", false, kLevels, {}},
    SelectorCase{"A:X,B", false, kLevels, {}},
    // ranges: setters only, first prefix as written, no leading zeros
    SelectorCase{"CH1-CH3", true, kOk, {"CH1", "CH2", "CH3"}},
    SelectorCase{"ch1-CH3", true, kOk, {"ch1", "ch2", "ch3"}},
    SelectorCase{"CH01-CH03", true, kOk, {"CH1", "CH2", "CH3"}},
    SelectorCase{"CH1-C3", true, kOk, {"CH1", "CH2", "CH3"}},
    SelectorCase{"CH1 - CH3", true, kOk, {"CH1", "CH2", "CH3"}},
    SelectorCase{"CH2-CH2", true, kOk, {"CH2"}},
    SelectorCase{"[CH1-CH2,CH7]", true, kOk, {"CH1", "CH2", "CH7"}},
    SelectorCase{"CH1-CH3", false, kBad, {}},
    SelectorCase{"CH3-CH1", true, kRange, {}},
    SelectorCase{"CH1-XY3", true, kRange, {}},
    SelectorCase{"C1-CH3", true, kRange, {}},
    SelectorCase{"1!CH5-1!CH7", true, kBad, {}},
    // bounds: at most 10000 names per range (the largest: below), numbers within 32 bits,
    // 10000 paths in all
    SelectorCase{"CH0-CH10000", true, kRange, {}},
    SelectorCase{"CH1-CH99999999999", true, kRange, {}},
    SelectorCase{"CH2147483647-CH2147483648", true, kRange, {}},
    SelectorCase{"[A1-A200]:[B1-B200]", true, kBad, {}},
    // malformed
    SelectorCase{":", false, kBad, {}},
    SelectorCase{":::", false, kBad, {}},
    SelectorCase{"[CH1,CH2", false, kBad, {}},
    SelectorCase{"[", false, kBad, {}},
    SelectorCase{"CH1]", false, kBad, {}},
    SelectorCase{"CH 1", false, kBad, {}},
    SelectorCase{"CH1,CH1", false, kBad, {}},
    SelectorCase{"CH-1", true, kBad, {}},
    SelectorCase{"CH1, ,CH2", false, kBad, {}},
    SelectorCase{"CH1;CH2", false, kBad, {}}));
// clang-format on

TEST(SelectorParser, KeepsCaseDistinctNamesAndParsesOnce) {
    RepCapSelectorParser parser("CH1,ch1");
    ASSERT_EQ(parser.Parse(false), kOk);
    EXPECT_EQ(parser.items().size(), 2u);
    EXPECT_EQ(parser.Parse(false), kOk);
    EXPECT_EQ(parser.items().size(), 2u);
}

TEST(SelectorParser, LargestRangeExpandsInOrder) {
    RepCapSelectorParser parser("CH1-CH10000");
    ASSERT_EQ(parser.Parse(true), kOk);
    ASSERT_EQ(parser.items().size(), 10000u);
    EXPECT_EQ(parser.items().front().front(), "CH1");
    EXPECT_EQ(parser.items().back().front(), "CH10000");
}

} // namespace
} // namespace ivic
