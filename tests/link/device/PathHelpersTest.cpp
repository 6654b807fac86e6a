/*
 * Checks three helpers against literal inputs: collapsing slashes in place, splitting at a
 * character, and taking whole seconds off a millisecond count.
 */
#include <gtest/gtest.h>

#include "link/device/PathHelpers.h"

namespace {

// A replaced pair is not looked at again: in "a///b" the first two slashes become one and the
// third stays, giving "a//b".
TEST(PathHelpersTest, CollapsesDoubleSlashesInOnePass) {
    const std::pair<std::string, std::string> cases[] = {
        {"h//card/x//a", "h/card/x/a"},
        {"a///b", "a//b"},
        {"////", "//"},
        {"/", "/"},
        {"", ""},
        {"a/b/", "a/b/"},
    };
    for (const auto& [in, out] : cases) {
        std::string path = in;
        collapseDoubleSlashes(path);
        EXPECT_EQ(path, out) << in;
    }
}

TEST(PathHelpersTest, SplitKeepsEmptyPieces) {
    using Pieces = std::deque<std::string>;
    EXPECT_EQ(splitAtChar(",1,", ','), (Pieces{"", "1", ""}));
    EXPECT_EQ(splitAtChar("", ','), (Pieces{""}));
    EXPECT_EQ(splitAtChar("101,,102", ','), (Pieces{"101", "", "102"}));
    EXPECT_EQ(splitAtChar("slot1_2", ','), (Pieces{"slot1_2"}));
}

TEST(PathHelpersTest, MillisecondRemainder) {
    // 25999 - 25 * 1000 = 999.
    EXPECT_EQ(millisecondRemainder(25999, 25), 999);
    EXPECT_EQ(millisecondRemainder(3000, 3), 0);
}

} // namespace
