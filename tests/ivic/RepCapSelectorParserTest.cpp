#include "ivic/selector/RepCapSelectorParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "FailingAllocation.h"
#include "SelectorStress.h"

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
    // 10000 paths in all (more bounds: below)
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
    SelectorCase{"CH1;CH2", false, kBad, {}},
    // a level without names ends its group's expansion: nothing, whatever the other levels hold,
    // but the number of levels is still checked against the paths before
    SelectorCase{"[A,B]:[]", false, kOk, {}},
    SelectorCase{"[A,B]:,", false, kOk, {}},
    SelectorCase{"[]:[A,B]", false, kOk, {}},
    SelectorCase{"A:X,B:[]", false, kOk, {"A:X"}},
    SelectorCase{"A:X,B:[]:[]", false, kLevels, {}},
    SelectorCase{"[]:X,A", false, kOk, {"A"}}));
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

using ivic::test::parseOnSmallStack;
using ivic::test::repeat;

// One path of `levels` levels, each the name "1!R1".
std::string deepSelector(std::size_t levels) {
    return "1!R1" + repeat(":1!R1", levels - 1);
}

// Item 1 of issue 47: the expansion recursed once per level, so a deep selector overflowed the
// stack (100,000 levels on any thread, about 3,000 on a thread of 256 KiB).
TEST(SelectorBounds, DeepSelectorsNeedNoStackPerLevel) {
    for (std::size_t levels : {3000u, 20000u, 100000u}) {
        auto result = parseOnSmallStack(deepSelector(levels), false);
        ASSERT_EQ(result.status, kOk) << levels;
        ASSERT_EQ(result.paths, 1u);
        EXPECT_EQ(result.levelsOfFirst, levels);
    }
    // One level more than a result may hold names.
    EXPECT_EQ(parseOnSmallStack(deepSelector(RepCapSelectorParser::kMaxNames + 1), false).status, kBad);
    // Deep groups after a comma and deep bracketed levels, for a setter too.
    auto groups = parseOnSmallStack("[A,B]" + repeat(":X", 20000) + ",C" + repeat(":Y", 20000), true);
    EXPECT_EQ(groups.status, kOk);
    EXPECT_EQ(groups.paths, 3u);
}

// Item 3: a level without names walked the whole cross product of the other levels.
TEST(SelectorBounds, AnEmptyLevelEndsTheExpansionAtOnce) {
    std::string thousand = "[A1";
    for (int i = 2; i <= 1000; ++i)
        thousand += ",A" + std::to_string(i);
    thousand += "]";
    const std::string getter = thousand + ":" + thousand + ":" + thousand + ":[]"; // 15 KB
    const std::string commaLevel = thousand + ":" + thousand + ":" + thousand + ":,";
    const std::string setter = repeat("[a1-a10000]:", 8) + "[]"; // 10^32 paths before the last level
    for (const auto& [selector, ranges] :
         {std::pair{getter, false}, std::pair{commaLevel, false}, std::pair{setter, true},
          std::pair{"[]:" + setter, true}, std::pair{setter + ":" + thousand, true}}) {
        auto result = parseOnSmallStack(selector, ranges, std::chrono::seconds(5));
        EXPECT_EQ(result.status, kOk) << selector.substr(0, 40);
        EXPECT_EQ(result.paths, 0u);
    }
}

// Issue 60, item 4: the names of a range were made before the parse knew whether a later level
// of their group was empty, so groups that select nothing made up to 10,000 names each and a
// 64 KiB setter selector took a second. Every name made must now end up in a path; what the
// selectors select, and where they fail, is as before: the names a dropped group would hold still
// count against the group's bounds, and a badly formed element anywhere is still reported.
TEST(SelectorBounds, NoNameIsMadeForAGroupThatSelectsNothing) {
    const std::string longPrefix(95, 'p');
    const std::string nineRanges = "[" + repeat("x0-x9999,", 9) + "]";
    const struct {
        std::string selector;
        bool ranges;
        ViStatus status;
        std::size_t paths;
    } cases[] = {
        {repeat("x0-x9999:[]:a,", 300), true, kOk, 0},
        {repeat(longPrefix + "0-" + longPrefix + "9999:[]:a,", 20), true, kOk, 0},
        {repeat("x0-x9999:,:a,", 300), true, kOk, 0},
        {"[]:" + repeat("x0-x9999:", 9) + "x0-x9999", true, kOk, 0},
        {repeat("x0-x9999:[x0-x9999,y0-y9999]:[]:a,", 100), true, kOk, 0},
        {repeat("a:" + nineRanges + ":[]:b,", 30), true, kOk, 0},
        {"[" + repeat("a,", 5000) + "b]:[]", false, kOk, 0},
        {"CH1-CH3:[]:a,CH1-CH3:X,CH7:[]", true, kOk, 3},
        // refused as before: errors after a range in a group that selects nothing, bounds of such
        // a group
        {"x0-x9999:[]:a,CH3-CH1", true, kRange, 0},
        {"[x0-x9999]:[]:[CH3-CH1]", true, kRange, 0},
        {"x0-x9999:[]:CH1-XY3", true, kRange, 0},
        {"x0-x9999:[]:CH 1", true, kBad, 0},
        {"x0-x9999:[]:[a,a1-a3", true, kBad, 0},
        {"x0-x9999:[]:a,A:X,B", true, kLevels, 1},
        {"[" + repeat("x0-x9999,", 11) + "]:[]", true, kBad, 0},
        {"[]:" + std::string(105, 'x') + "0-x9999", true, kBad, 0},
        {"[]:CH1-CH3", false, kBad, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector.substr(0, 40) + "... (" + std::to_string(c.selector.size()) + " bytes)");
        RepCapSelectorParser parser(c.selector.c_str());
        EXPECT_EQ(parser.Parse(c.ranges), c.status);
        EXPECT_EQ(parser.items().size(), c.paths);
        std::size_t kept = 0;
        for (const auto& path : parser.items())
            kept += path.size();
        EXPECT_LE(parser.namesMade(), kept);
    }
}

// Item 2: the names built in one level and the length of the paths were not bounded, so a short
// selector took gigabytes. Each selector here is refused in a process whose address space may
// grow by 256 MiB only.
TEST(SelectorBounds, TheWholeExpansionIsBounded) {
    struct Hostile {
        std::string selector;
        bool ranges;
    };
    const std::vector<Hostile> hostile = {
        {"[" + repeat("a1-a10000,", 2000) + "]", true},                     // 20 KB: 20 million names
        {"[" + repeat("a1-a10000,", 6000) + "]", true},                     // 60 KB
        {repeat("[a,b]:", 13) + repeat("x:", 20000 - 13 - 1) + "x", false}, // 8,192 paths of 20,000 levels
        {"[" + std::string(20000, 'a') + "1-a10000]", true},                // 10,000 names of 20 KB
        {"[A1-A100]:" + std::string(20000, 'x'), true},                     // 100 paths of 20 KB each
        {repeat("[a1-a10000]:", 3), true},                                  // 10^12 paths
        {"[" + repeat("a,", 100000) + "b]", false},                         // 100,001 names in one level
    };
    for (const Hostile& h : hostile) {
        EXPECT_EQ(ivic::test::parseStatusWithin256MiB(h.selector, h.ranges), kBad)
            << h.selector.substr(0, 40) << "... (" << h.selector.size() << " bytes)";
    }
}

TEST(SelectorBounds, ResultsUpToEveryBoundAreKept) {
    using P = RepCapSelectorParser;
    // 10,000 paths of two levels.
    RepCapSelectorParser paths("[A1-A1000]:[B1-B10]");
    ASSERT_EQ(paths.Parse(true), kOk);
    EXPECT_EQ(paths.items().size(), P::kMaxPaths);
    EXPECT_EQ(paths.items().back(), (P::Path{"A1000", "B10"}));
    // 100,000 names: ten paths of 10,000 levels; one level more is refused.
    const std::string tenPaths = "[A,B,C,D,E,F,G,H,I,J]" + repeat(":x", 9999);
    RepCapSelectorParser names(tenPaths.c_str());
    ASSERT_EQ(names.Parse(false), kOk);
    ASSERT_EQ(names.items().size(), 10u);
    EXPECT_EQ(names.items()[9].size(), 10000u);
    EXPECT_EQ(RepCapSelectorParser((tenPaths + ":x").c_str()).Parse(false), kBad);
    // 1 MiB of names: one name of 1 MiB, or the same in two paths of half that; one byte more is
    // refused.
    const std::string mib(P::kMaxNameBytes, 'n');
    EXPECT_EQ(RepCapSelectorParser(mib.c_str()).Parse(false), kOk);
    EXPECT_EQ(RepCapSelectorParser((mib + "n").c_str()).Parse(false), kBad);
    const std::string half(P::kMaxNameBytes / 2 - 1, 'h');
    RepCapSelectorParser two(("[A,B]:" + half).c_str());
    ASSERT_EQ(two.Parse(false), kOk);
    EXPECT_EQ(two.items().size(), 2u);
    EXPECT_EQ(RepCapSelectorParser(("[A,B]:" + half + "h").c_str()).Parse(false), kBad);
    // The bounds hold over the groups of a selector together.
    EXPECT_EQ(RepCapSelectorParser("[A1-A5000]:X,B1:[X1-X5000]").Parse(true), kOk);
    EXPECT_EQ(RepCapSelectorParser("[A1-A5000]:X,B1:[X1-X5001]").Parse(true), kBad);
}

// Issue 56: comma groups outside brackets, and ranges in a bracket, reserved the storage of their
// paths or names one group at a time, so 10,000 of them copied what was made so far 10,000 times
// (1.2 GB allocated in all, 30 times the time of one bracket). They cost what one bracket of the
// same names costs now: the bytes are counted where the test program counts them, the times of
// each form (the best of three) are bounded generously against the bracket's.
TEST(SelectorBounds, GroupsCostAsMuchAsOneBracketOfTheSameNames) {
    std::string names, ranges;
    for (int i = 1; i <= 10000; ++i) {
        const std::string n = "Q" + std::to_string(i);
        names += (i > 1 ? "," : "") + n;
        ranges += (i > 1 ? "," : "") + n + "-" + n;
    }
    const struct {
        std::string selector;
        bool ranges;
    } forms[] = {{"[" + names + "]", false}, {names, false}, {"[" + ranges + "]", true}, {ranges, true}};
    std::vector<double> seconds;
    std::vector<std::size_t> bytes;
    for (const auto& form : forms) {
        double best = 1e9;
        std::size_t allocated = 0;
        for (int round = 0; round < 3; ++round) {
            const std::size_t before = ivic::test::allocatedBytes();
            const auto start = std::chrono::steady_clock::now();
            RepCapSelectorParser parser(form.selector.c_str());
            ASSERT_EQ(parser.Parse(form.ranges), kOk);
            best = std::min(best,
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            allocated = ivic::test::allocatedBytes() - before;
            ASSERT_EQ(parser.items().size(), 10000u);
            EXPECT_EQ(parser.items().back(), (RepCapSelectorParser::Path{"Q10000"}));
        }
        seconds.push_back(best);
        bytes.push_back(allocated);
    }
    for (std::size_t i = 1; i < std::size(forms); ++i) {
        SCOPED_TRACE(forms[i].selector.substr(0, 12) + "...");
        EXPECT_LE(bytes[i], 4 * bytes[0]) << "bytes allocated, beside " << bytes[0] << " for the bracket";
        EXPECT_LE(seconds[i], 10 * seconds[0] + 0.002)
            << "seconds, beside " << seconds[0] << " for the bracket";
    }
}

} // namespace
} // namespace ivic
