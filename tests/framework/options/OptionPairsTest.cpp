/*
 * Pins down the text rules beneath the option strings by running tables of inputs through the pair
 * splitter, the case folding and the number reader. Nothing here needs a driver.
 */
#include <gtest/gtest.h>

#include "framework/options/OptionPairs.h"
#include "framework/text/AsciiText.h"

namespace {

using framework::OptionPairs;

TEST(OptionPairsTest, SplitsOnlyWholePairs) {
    struct Case {
        const char* text;
        OptionPairs pairs;
    };
    // Keys keep their case, so "Cache" twice is one entry whose last value wins, while "Simulate"
    // and "simulate" are two. A second "=" ends the value: "a=b=c" gives a and b, and "a==b" has
    // nothing between the signs and gives no pair.
    const Case cases[] = {
        {"", {}},
        {"simulate = TRUE , cache=0", {{"simulate", "TRUE"}, {"cache", "0"}}},
        {"Simulate", {}},
        {"Simulate=", {}},
        {"=true", {}},
        {" =true", {{"", "true"}}}, // a side of blanks alone is a pair; the option check refuses it
        {"a=b=c", {{"a", "b"}}},
        {"a=1 b=2", {{"a", "1 b"}}},
        {"a==b,c=d", {{"c", "d"}}},
        {",,x=1,,", {{"x", "1"}}},
        {"Cache=true,Cache=false", {{"Cache", "false"}}},
        {"Simulate=true,simulate=false", {{"Simulate", "true"}, {"simulate", "false"}}},
        {"\tName\r\n=\vValue\f", {{"Name", "Value"}}},
        {"Model=Zürich", {{"Model", "Zürich"}}},
    };
    for (const Case& c : cases) {
        OptionPairs pairs;
        framework::ParseOptionPairs(c.text, pairs);
        EXPECT_EQ(pairs, c.pairs) << "'" << c.text << "'";
    }
}

TEST(OptionPairsTest, TextRulesFoldAsciiOnlyAndReadNumbersAsAtol) {
    using namespace framework::text;
    // The bytes of "ÄÖ" lie outside ASCII and stay as they are, while the Z of "Zürich" is folded.
    EXPECT_EQ(toLower("TRACE Zürich ÄÖ"), "trace zürich ÄÖ");
    EXPECT_EQ(toUpper("driversetup é"), "DRIVERSETUP é");
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // Reading stops at the first character that does not fit: "  42x" gives 42, and "- 3" gives 0
    // because a blank follows the sign.
    for (Case c : {Case{"abc", 0},
                   {"  42x", 42},
                   {"-17", -17},
                   {"+5", 5},
                   {"", 0},
                   {"- 3", 0},
                   {"2147483647", 2147483647},
                   // Beyond 32 bits a value is held at the nearest one, never wrapped.
                   {"2147483648", 2147483647},
                   {"4294967296", 2147483647},
                   {"99999999999999999999999", 2147483647},
                   {"-2147483648", -2147483647 - 1},
                   {"-2147483649", -2147483647 - 1},
                   {"-4294967296", -2147483647 - 1}}) {
        EXPECT_EQ(atol32(c.text), c.value) << c.text;
    }
}

} // namespace
