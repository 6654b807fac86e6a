/*
 * Checks how slot text turns into card names: a list is cut into items, an item is mapped to a
 * card name, and duplicates are found by comparing the cards named.
 */
#include <gtest/gtest.h>

#include "link/device/SlotText.h"
#include "link/errors/InternalException.h"

namespace {

// A bare item takes "slot" once an earlier item had it. An empty item stays empty, and "305,1_3"
// has no slot form to pass on.
TEST(SlotTextTest, LaterItemsInheritTheSlotForm) {
    using Items = std::deque<std::string>;
    EXPECT_EQ(slotListItems("slot1_2,1_3"), (Items{"slot1_2", "slot1_3"}));
    EXPECT_EQ(slotListItems("slot3,4,inst5"), (Items{"slot3", "slot4", "inst5"}));
    EXPECT_EQ(slotListItems("slot1_2,,slot2_1"), (Items{"slot1_2", "", "slot2_1"}));
    EXPECT_EQ(slotListItems("305,1_3"), (Items{"305", "1_3"}));
    EXPECT_EQ(slotListItems(""), (Items{""}));
}

// A plain number splits by 100: 305 gives 305 / 100 = 3 and 305 % 100 = 5. Division truncates
// toward zero, so -305 gives -3 and -5.
TEST(SlotTextTest, CardNamesOfItems) {
    const std::pair<std::string, std::string> cases[] = {
        {"305", "slot3_5"},     {"12", "slot0_12"}, {" +102", "slot1_2"},  {"102abc", "slot1_2"},
        {"slot1_3", "slot1_3"}, {"inst2", "inst2"}, {"-305", "slot-3_-5"},
    };
    for (const auto& [item, name] : cases)
        EXPECT_EQ(cardNameOfSlotItem(item), name) << item;
}

TEST(SlotTextTest, ItemNamingNoCardIsAnUnknownResource) {
    for (const std::string item : {"xyz", "", " ", "+-5", "99999999999"}) {
        try {
            cardNameOfSlotItem(item);
            ADD_FAILURE() << "accepted " << item;
        } catch (const InternalException& e) {
            EXPECT_EQ(e.code, static_cast<ErrorCode>(0x80047060)) << item;
            EXPECT_EQ(e.message, "Unknown resource.") << item;
        }
    }
}

// No sign is accepted here, and a number too large for the range gives 0 instead of an error.
TEST(SlotTextTest, LeadingNumbersAndDigits) {
    EXPECT_EQ(leadingNumber("12_3"), 12);
    EXPECT_EQ(leadingNumber("_3"), 0);
    EXPECT_EQ(leadingNumber("-3"), 0);
    EXPECT_EQ(leadingNumber("99999999999"), 0);
    EXPECT_EQ(allDigits("inst1x2"), "12");
}

} // namespace

// One card named twice, in any of the forms discovery reads, and lists that name each card once.
TEST(SlotTextTest, ACardNamedTwice) {
    for (const char* text : {"slot1_2,1_2", "slot1_2,slot1_2", "slot1_3,1_2,1_3", "inst2,inst2", "305,305"})
        EXPECT_TRUE(namesACardTwice(text)) << text;
    // Items that name no card, such as the empty ones in "slot1_2,," or the repeated "x", do not
    // count as duplicates.
    for (const char* text :
         {"", "slot1_2", "slot1_2,1_3", "slot1_2,101", "slot1_2,,", "inst2,slot2", "3,x,x"})
        EXPECT_FALSE(namesACardTwice(text)) << text;
}
