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
        {{"10.0.0.7", ""}, {"10.0.0.7", ""}, true},
        {{"10.0.0.7", "slot0_1"}, {"10.0.0.7", "slot0_1"}, true},
        // one card by its number, its name and in a list that inherits the "slot" form
        {{"10.0.0.7", "305"}, {"10.0.0.7", "slot3_5"}, true},
        {{"10.0.0.7", "slot1_2,3_5"}, {"10.0.0.7", "slot3_4,3_5"}, true},
        // the whole mainframe holds whatever slot the other part names
        {{"10.0.0.7", ""}, {"10.0.0.7", "slot1_2"}, true},
        {{"10.0.0.7", "3"}, {"10.0.0.7", ""}, true},
        // no port is HTTP's own
        {{"10.0.0.7", ""}, {"10.0.0.7:80", ""}, true},
        // a port is a number, however many zeros lead it
        {{"127.0.0.1:18081", ""}, {"127.0.0.1:018081", ""}, true},
        {{"10.0.0.7:0080", ""}, {"10.0.0.7", ""}, true},
        {{"10.0.0.7:08080", ""}, {"10.0.0.7:8081", ""}, false},
        {{"10.0.0.7", "slot1_2"}, {"10.0.0.7", "slot1_3"}, false},
        {{"10.0.0.7", "3,4"}, {"10.0.0.7", "5"}, false},
        {{"10.0.0.7", ""}, {"10.0.0.8", ""}, false},
        {{"10.0.0.7:8080", ""}, {"10.0.0.7:8081", ""}, false},
        {{"10.0.0.7:8080", ""}, {"10.0.0.7", ""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.address + "::" + c.first.slotText + " | " + c.second.address +
                     "::" + c.second.slotText);
        EXPECT_EQ(reachesACardTwice({c.first, c.second}), c.twice);
    }
}

TEST(CardsReachedTwiceTest, AnyTwoPartsMayReachACardButOnePartAloneNever) {
    EXPECT_FALSE(reachesACardTwice({{"10.0.0.7", "slot1_1,1_1"}}))
        << "a list that names a card twice is the card list's own refusal";
    EXPECT_TRUE(
        reachesACardTwice({{"10.0.0.7", "1"}, {"10.0.0.8", ""}, {"10.0.0.7", "2"}, {"10.0.0.8", "4"}}));
    EXPECT_FALSE(
        reachesACardTwice({{"10.0.0.7", "1"}, {"10.0.0.8", "3"}, {"10.0.0.7", "2"}, {"10.0.0.8", "4"}}));
}

} // namespace
