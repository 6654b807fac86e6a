/*
 * Checks how card names are sorted: the part before the underscore as text, the part after it as a
 * number.
 */
#include <gtest/gtest.h>

#include "dds/CardOrder.h"

namespace {

TEST(CardOrderTest, NumbersAfterTheUnderscoreCountAsNumbers) {
    const std::pair<const char*, const char*> before[] = {{"slot0_2", "slot0_10"}, {"slot0_10", "slot1_1"},
                                                          {"inst0", "slot0_1"},    {"slot0_x", "slot0_1"},
                                                          {"a_1", "b_0"},          {"slot10", "slot2"}};
    // Both directions are checked, since sorting needs a strict order. slot10 comes before slot2
    // because, without an underscore, the names are compared as text.
    for (const auto& [a, b] : before) {
        EXPECT_TRUE(cardNameBefore(a, b)) << a << " before " << b;
        EXPECT_FALSE(cardNameBefore(b, a)) << b << " not before " << a;
    }
    std::vector<std::string> names{"slot1_1", "slot0_10", "inst0", "slot0_2", "slot0_99999999999999999999"};
    sortCardNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"inst0", "slot0_99999999999999999999", "slot0_2", "slot0_10",
                                               "slot1_1"}))
        << "a number too large to read counts as 0";
}

} // namespace
