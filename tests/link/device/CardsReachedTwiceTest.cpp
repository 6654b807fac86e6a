// Which parts of a resource name reach one card twice.
#include <gtest/gtest.h>

#include "link/device/CardsReachedTwice.h"

namespace {

struct Case {
    ResourcePart first;
    ResourcePart second;
    bool twice;
};

TEST(CardsReachedTwiceTest, TwoPartsOfOneHostReachACardTwiceUnlessTheirSlotsDiffer) {
    const Case cases[] = {
        {{"a", "10.0.0.7", ""}, {"b", "10.0.0.7", ""}, true},
        {{"a", "10.0.0.7", "slot0_1"}, {"b", "10.0.0.7", "slot0_1"}, true},
        // one card by its number, its name and in a list that inherits the "slot" form
        {{"a", "10.0.0.7", "305"}, {"b", "10.0.0.7", "slot3_5"}, true},
        {{"a", "10.0.0.7", "slot1_2,3_5"}, {"b", "10.0.0.7", "slot3_4,3_5"}, true},
        // the whole mainframe holds whatever slot the other part names
        {{"a", "10.0.0.7", ""}, {"b", "10.0.0.7", "slot1_2"}, true},
        {{"a", "10.0.0.7", "3"}, {"b", "10.0.0.7", ""}, true},
        // no port is HTTP's own
        {{"a", "10.0.0.7", ""}, {"b", "10.0.0.7:80", ""}, true},
        // a port is a number, however many zeros lead it
        {{"a", "127.0.0.1:18081", ""}, {"b", "127.0.0.1:018081", ""}, true},
        {{"a", "10.0.0.7:0080", ""}, {"b", "10.0.0.7", ""}, true},
        {{"a", "10.0.0.7:08080", ""}, {"b", "10.0.0.7:8081", ""}, false},
        {{"a", "10.0.0.7", "slot1_2"}, {"b", "10.0.0.7", "slot1_3"}, false},
        {{"a", "10.0.0.7", "3,4"}, {"b", "10.0.0.7", "5"}, false},
        {{"a", "10.0.0.7", ""}, {"b", "10.0.0.8", ""}, false},
        {{"a", "10.0.0.7:8080", ""}, {"b", "10.0.0.7:8081", ""}, false},
        {{"a", "10.0.0.7:8080", ""}, {"b", "10.0.0.7", ""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.address + "::" + c.first.slotText + " | " + c.second.address +
                     "::" + c.second.slotText);
        EXPECT_EQ(partsReachingACardTwice({c.first, c.second}), c.twice ? "a|b" : "");
    }
}

TEST(CardsReachedTwiceTest, TheFirstPairIsNamedAndOnePartAloneIsNever) {
    EXPECT_EQ(partsReachingACardTwice({{"a", "10.0.0.7", "slot1_1,1_1"}}), "")
        << "a list that names a card twice is the card list's own refusal";
    EXPECT_EQ(
        partsReachingACardTwice(
            {{"a", "10.0.0.7", "1"}, {"b", "10.0.0.8", ""}, {"c", "10.0.0.7", "2"}, {"d", "10.0.0.8", "4"}}),
        "b|d");
}

} // namespace
