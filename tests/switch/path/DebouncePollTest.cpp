// Polling a card for debounce: asked at once, then once per sleep, until it settles or the time
// allowed is spent.
#include <gtest/gtest.h>

#include "switch/path/DebouncePoll.h"

namespace {

TEST(DebouncePollTest, SettledCardIsAskedOnce) {
    int asked = 0;
    EXPECT_TRUE(pollUntilDebounced([&] { return ++asked > 0; }, 0));
    EXPECT_EQ(asked, 1);
}

TEST(DebouncePollTest, ZeroTimeStillPollsOnceAfterASleep) {
    int asked = 0;
    EXPECT_TRUE(pollUntilDebounced([&] { return ++asked == 2; }, 0));
    EXPECT_EQ(asked, 2);

    asked = 0;
    EXPECT_FALSE(pollUntilDebounced([&] { return ++asked > 2; }, 0));
    EXPECT_EQ(asked, 2);
}

TEST(DebouncePollTest, KeepsAskingUntilTheCardSettles) {
    int asked = 0;
    EXPECT_TRUE(pollUntilDebounced([&] { return ++asked == 5; }, 1000));
    EXPECT_EQ(asked, 5);
}

TEST(DebouncePollTest, GivesUpOnceTheTimeIsSpent) {
    int asked = 0;
    EXPECT_FALSE(pollUntilDebounced([&] { return ++asked < 0; }, 3));
    // Each round sleeps at least 1 ms, so no more than four rounds fit before 3 ms have passed.
    EXPECT_GE(asked, 2);
    EXPECT_LE(asked, 5);
}

} // namespace
