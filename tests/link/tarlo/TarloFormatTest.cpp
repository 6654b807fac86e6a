/*
 * Checks the format parser on its own, without a client or connection. A table pairs format
 * strings with the item count or the refusing status, and a separate test probes the length limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "link/tarlo/TarloFormat.h"
#include "link/tarlo/TarloStatus.h"

namespace {

struct FormatCase {
    const char* format;
    int expected; // item count or status
};

class TarloFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TarloFormatTest, CountsItemsOrRefuses) {
    EXPECT_EQ(tarloParseFormat(GetParam().format), GetParam().expected) << GetParam().format;
}

// An array such as %a4 counts twice, for its count and its elements, while %84 is one item: "
// %2%8   %84 " gives 3. Null counts as empty. Spaces may separate items, a tab may not.
INSTANTIATE_TEST_SUITE_P(
    Grammar, TarloFormatTest,
    ::testing::Values(FormatCase{"", 0}, FormatCase{nullptr, 0}, FormatCase{"%1 %4 %4 %1", 4},
                      FormatCase{"%4 %a4 %a4", 5}, FormatCase{"  %2%8   %84 ", 3}, FormatCase{"%a84", 2},
                      FormatCase{"%3", TARLO_BAD_SIZE}, FormatCase{"%a5", TARLO_BAD_SIZE},
                      FormatCase{"%16", TARLO_BAD_SIZE}, FormatCase{"%48", TARLO_BAD_SIZE},
                      FormatCase{"%0", TARLO_BAD_FORMAT}, FormatCase{"%x", TARLO_BAD_FORMAT},
                      FormatCase{"4", TARLO_BAD_FORMAT}, FormatCase{"%a ", TARLO_BAD_FORMAT},
                      FormatCase{"%", TARLO_BAD_FORMAT}, FormatCase{"%4\t%4", TARLO_BAD_FORMAT},
                      // the walker stops at the first fault it reaches
                      FormatCase{"%3 %x", TARLO_BAD_SIZE}, FormatCase{"%x %3", TARLO_BAD_FORMAT}));

TEST(TarloFormatLimitTest, ReadsOnlyTheFirst1024Characters) {
    std::string format;
    while (format.size() < 1022)
        format += "%1";
    // 511 items of two characters fill 1022. Adding "%4" ends exactly at 1024 and gives 512; with
    // a space before it, the "4" falls behind the limit.
    EXPECT_EQ(tarloParseFormat(format.c_str()), 511);
    // characters behind the limit are never looked at; an item cut by it is incomplete
    EXPECT_EQ(tarloParseFormat((format + "%4 %x").c_str()), 512);
    EXPECT_EQ(tarloParseFormat((format + " %4").c_str()), TARLO_BAD_FORMAT);
}

} // namespace
