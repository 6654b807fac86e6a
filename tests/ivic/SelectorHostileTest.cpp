// Selectors of a hostile caller given to the exported attribute functions (issue 47, items 1 to
// 3): each call returns, on a thread of 256 KiB, with a result or the selector status and its text.
#include "IvicFixture.h"
#include "SelectorStress.h"

namespace ivic::test {
namespace {

constexpr const char* kBadlyFormedText = "The repeated capability selector is badly-formed.";

// Spread over 100,000 levels, 256 KiB leaves under 3 bytes of stack a level, so no step of the
// call can recurse once per level. The limit is tested from both sides: 100,000 levels are read,
// one more is refused.
TEST_F(IvicSession, DeepSelectorsReachTheGetterOnASmallStack) {
    open();
    last->channels["CH1"]->isSource = VARIANT_TRUE;
    const std::string deep = "CH1" + repeat(":1!R1", 100000 - 1); // 500 KB, 100,000 levels
    const std::string deeper = deep + ":1!R1";
    ViStatus status = 0, refused = 0;
    // It starts as neither VI_TRUE nor VI_FALSE, so the check below shows that the getter wrote
    // it.
    ViBoolean value = 7;
    runOnSmallStack(
        [&] {
            status =
                ZeltoSwitch_GetAttributeViBoolean(vi, deep.c_str(), IVISWTCH_ATTR_IS_SOURCE_CHANNEL, &value);
            ViBoolean unused = 7;
            refused = ZeltoSwitch_GetAttributeViBoolean(vi, deeper.c_str(), IVISWTCH_ATTR_IS_SOURCE_CHANNEL,
                                                        &unused);
        },
        std::chrono::seconds(30), "a getter with a deep selector");
    EXPECT_EQ(status, VI_SUCCESS);
    EXPECT_EQ(value, VI_TRUE);
    EXPECT_EQ(refused, ZELTOSWITCH_ERROR_BADLY_FORMED_SELECTOR);
    EXPECT_EQ(error(vi),
              std::make_pair(ZELTOSWITCH_ERROR_BADLY_FORMED_SELECTOR, std::string(kBadlyFormedText)));
}

TEST_F(IvicSession, HugeExpansionsAreRefusedBeforeAnyItemIsWritten) {
    open();
    const std::string wide = "[" + repeat("a1-a10000,", 2000) + "]"; // 20 KB, 20 million names
    // Thirteen levels of two names make 2^13 = 8192 paths, each 13 + 19,986 + 1 = 20,000 levels
    // deep: about 164 million items from 40,103 characters.
    const std::string long8192 = repeat("[CH1,CH2]:", 13) + repeat("x:", 20000 - 14) + "x";
    for (const std::string* selector : {&wide, &long8192}) {
        ViStatus status = 0;
        runOnSmallStack(
            [&] {
                status = ZeltoSwitch_SetAttributeViBoolean(vi, selector->c_str(),
                                                           IVISWTCH_ATTR_IS_CONFIGURATION_CHANNEL, VI_TRUE);
            },
            std::chrono::seconds(30), "a setter with a huge selector");
        // The size tells which selector failed: 20,002 for the wide one, 40,103 for the long one.
        EXPECT_EQ(status, ZELTOSWITCH_ERROR_BADLY_FORMED_SELECTOR) << selector->size();
        EXPECT_EQ(error(vi).second, kBadlyFormedText);
    }
    EXPECT_TRUE(last->channelWrites.empty());
}

TEST_F(IvicSession, AnEmptyLevelSelectsNothingAtOnce) {
    open();
    std::string thousand = "[CH1";
    for (int i = 2; i <= 1000; ++i)
        thousand += ",A" + std::to_string(i);
    thousand += "]";
    // Three levels of 1000 names would make 10^9 paths, but the empty last level brings the
    // product to zero.
    const std::string getter = thousand + ":" + thousand + ":" + thousand + ":[]"; // 15 KB
    // Eight levels of 10,000 names make 10^32 paths, more than a 64-bit count holds, so a size
    // check made before the empty level is taken into account would refuse the selector.
    const std::string setter = repeat("[a1-a10000]:", 8) + ",";
    ViStatus got = 0, set = 0;
    ViBoolean value = 7;
    runOnSmallStack(
        [&] {
            got = ZeltoSwitch_GetAttributeViBoolean(vi, getter.c_str(), IVISWTCH_ATTR_IS_SOURCE_CHANNEL,
                                                    &value);
            set = ZeltoSwitch_SetAttributeViBoolean(vi, setter.c_str(),
                                                    IVISWTCH_ATTR_IS_CONFIGURATION_CHANNEL, VI_TRUE);
        },
        std::chrono::seconds(5), "a selector with an empty level");
    // A getter has no item to read (as for ",,"); a setter writes nothing and succeeds (as for "[]").
    EXPECT_EQ(got, ZELTOSWITCH_ERROR_UNKNOWN_NAME_IN_SELECTOR);
    // The failed getter leaves the caller's value as it was.
    EXPECT_EQ(value, 7);
    EXPECT_EQ(set, VI_SUCCESS);
    EXPECT_TRUE(last->channelWrites.empty());
}

} // namespace
} // namespace ivic::test
