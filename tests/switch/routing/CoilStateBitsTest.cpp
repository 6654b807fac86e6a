/*
 * Exercises the word-based coil image and the containers built on it, down to the inclusive range
 * of words marked as changed. The parameterised cases run one edit on a copy of a starting state
 * and compare both the words and the range, so an edit that stores the right bits but marks the
 * wrong words still fails. The plain tests cover bit counting, growing a vector of images on
 * demand, and the relay images that hold several such vectors beside name-to-coil maps.
 * Throughout, -1 for both ends of the range means nothing is dirty.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "switch/routing/CoilStateBits.h"
#include "switch/routing/RelayStateImages.h"

namespace {

// Fills the fields directly instead of calling SetWord, so an expected state does not depend on
// the code under test. Leaving out the range gives a clean set (-1, -1), whatever words it holds.
CoilStateBits bits(std::vector<std::uint32_t> words, int first = -1, int last = -1) {
    CoilStateBits b;
    b.words = std::move(words);
    b.firstDirty = first;
    b.lastDirty = last;
    return b;
}

// One row of the edit table: the state to start from, a single edit, and the full state expected
// afterwards. The name becomes the test's suffix, so it must be unique and consist of characters
// valid in an identifier.
struct EditCase {
    const char* name;
    CoilStateBits before;
    std::function<void(CoilStateBits&)> edit;
    CoilStateBits after;
};

class CoilStateEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(CoilStateEditTest, WordsAndDirtyRange) {
    // GetParam returns a const reference to the shared row, so the edit has to work on a copy.
    CoilStateBits b = GetParam().before;
    GetParam().edit(b);
    // The fields are compared one by one, so a failure shows whether the words or one end of the
    // range went wrong.
    EXPECT_EQ(b.words, GetParam().after.words);
    EXPECT_EQ(b.firstDirty, GetParam().after.firstDirty);
    EXPECT_EQ(b.lastDirty, GetParam().after.lastDirty);
}

// At namespace scope the lambda that passes this array to SetWords needs no capture.
const std::uint32_t kWords[] = {0x11, 0x22, 0x33};

// A write that changes no value leaves the range alone, while growth marks each added word even
// when it is zero: SetWord(5, 0) on four clean words gives the range 4 to 5. A bit index splits
// into word and bit, so bit 40 is bit 8 of word 1, or 0x100, and clearing bit 40 of an empty set
// still grows it to two words. SetWords follows the same rule per word: 0x11 is already there, so
// only words 1 and 2 become dirty.
INSTANTIATE_TEST_SUITE_P(Edits, CoilStateEditTest,
                         ::testing::Values(EditCase{"GrowZeroMarksAll",
                                                    {},
                                                    [](auto& b) { b.SetWord(5, 0); },
                                                    bits({0, 0, 0, 0, 0, 0}, 0, 5)},
                                           EditCase{"SameValueStaysClean", bits({1, 2, 3, 4}),
                                                    [](auto& b) { b.SetWord(2, 3); }, bits({1, 2, 3, 4})},
                                           EditCase{"SameValueKeepsRange", bits({1, 2, 3, 4}, 3, 3),
                                                    [](auto& b) { b.SetWord(2, 3); },
                                                    bits({1, 2, 3, 4}, 3, 3)},
                                           EditCase{"WidensDownwards", bits({1, 2, 3, 4}, 3, 3),
                                                    [](auto& b) { b.SetWord(1, 9); },
                                                    bits({1, 9, 3, 4}, 1, 3)},
                                           EditCase{"GrowWidensUpwards", bits({1, 2, 3, 4}, 1, 3),
                                                    [](auto& b) { b.SetWord(7, 5); },
                                                    bits({1, 2, 3, 4, 0, 0, 0, 5}, 1, 7)},
                                           EditCase{"GrowOnCleanStartsAtOldLength", bits({1, 2, 3, 4}),
                                                    [](auto& b) { b.SetWord(5, 0); },
                                                    bits({1, 2, 3, 4, 0, 0}, 4, 5)},
                                           EditCase{"NegativeIndexIgnored", bits({1}),
                                                    [](auto& b) { b.SetWord(-1, 7); }, bits({1})},
                                           EditCase{
                                               "SetBitGrows",
                                               {},
                                               [](auto& b) { b.SetBit(40, true); },
                                               bits({0, 0x100}, 0, 1)},
                                           EditCase{"ClearBitGrowsToo",
                                                    {},
                                                    [](auto& b) { b.SetBit(40, false); },
                                                    bits({0, 0}, 0, 1)},
                                           EditCase{
                                               "ClearBitInPlace",
                                               bits({0xFF}), [](auto& b) { b.SetBit(3, false); },
                                               bits({0xF7}, 0, 0)},
                                           EditCase{"OrBitSetBitAlreadySet", bits({0x8}),
                                                    [](auto& b) { b.OrBit(3); }, bits({0x8})},
                                           EditCase{"OrBitTopBit", bits({0, 0}), [](auto& b) { b.OrBit(63); },
                                                    bits({0, 0x80000000u}, 1, 1)},
                                           EditCase{
                                               "SetWordsFromCard", bits({0x11, 0}),
                                               [](auto& b) { b.SetWords(kWords, 3); },
                                               bits({0x11, 0x22, 0x33}, 1, 2)},
                                           EditCase{"ClearBitsLongerOther", bits({0xF, 0xF}),
                                                    [](auto& b) { b.ClearBits(bits({0x1, 0xF, 0xF})); },
                                                    bits({0xE, 0x0}, 0, 1)},
                                           EditCase{"ClearBitsShorterOther", bits({0xF, 0xF, 0xF}),
                                                    [](auto& b) {
                                                        // The argument has no third word, so that word keeps
                                                        // 0xF. Word 0 is masked with nothing and stays
                                                        // unmarked; word 1 becomes 0xF without 0x3, which is
                                                        // 0xC, giving the range 1 to 1.
                                                        b.ClearBits(bits({0, 0x3}));
                                                    },
                                                    bits({0xF, 0xC, 0xF}, 1, 1)},
                                           EditCase{"ClearBitsNothingToClear", bits({0xF0, 0xF0}),
                                                    [](auto& b) {
                                                        // 0x0F and 0xF0 share no bits, so the masking
                                                        // changes neither word and the set must stay clean.
                                                        b.ClearBits(bits({0x0F, 0x0F}));
                                                    },
                                                    bits({0xF0, 0xF0})},
                                           EditCase{"ClearBitsOfItself", bits({0x5, 0x0}),
                                                    [](auto& b) { b.ClearBits(b); }, bits({0, 0}, 0, 0)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CoilStateBitsTest, CountsOnes) {
    EXPECT_EQ(CoilStateBits{}.Count(), 0);
    // The words contribute 32, 1, 0 and 1 ones. The last has just its top bit set, so a count that
    // mishandled the sign bit would show here.
    EXPECT_EQ(bits({0xFFFFFFFFu, 0x1, 0x0, 0x80000000u}).Count(), 34);
}

TEST(CoilStateBitsTest, CoilStateAtGrowsWithCleanSetsOnly) {
    std::vector<CoilStateBits> images;
    // Asking for index 3 of an empty vector creates four images. The returned reference points
    // into the vector, so it holds only until the vector next reallocates.
    CoilStateBits& third = coilStateAt(images, 3);
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(&third, &images[3]);
    for (const auto& b : images)
        EXPECT_EQ(b, CoilStateBits{});

    third.SetWord(0, 7);
    // Writing word 1 of an empty image also adds word 0, hence the range 0 to 1 expected below.
    images[0].SetWord(1, 2);
    // Asking for an image that exists must neither grow the vector nor reset the content, which is
    // why the edits above are still there.
    EXPECT_EQ(&coilStateAt(images, 3), &images[3]);
    EXPECT_EQ(coilStateAt(images, 3), bits({7}, 0, 0));
    EXPECT_EQ(coilStateAt(images, 1), CoilStateBits{});
    EXPECT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0], bits({0, 2}, 0, 1));
    // A negative image index throws, unlike a negative word index in SetWord, which is ignored.
    EXPECT_THROW(coilStateAt(images, -1), std::out_of_range);
}

TEST(RelayStateImagesTest, ClearEmptiesImagesAndNamesButKeepsRelayMaps) {
    RelayStateImages images;
    images.relayCoils.push_back({{"K1", 4}});
    images.relayComplementCoils.push_back({{"K1", 5}});
    // All six image vectors get content first, so one that Clear forgot would be found non-empty
    // below.
    for (auto* v : {&images.commanded, &images.open, &images.latchingReset, &images.openHigh,
                    &images.readbackAvailable, &images.readbackInverted})
        coilStateAt(*v, 1).SetBit(3, true);
    images.relayNames = {"3!K1"};

    images.Clear();
    for (auto* v : {&images.commanded, &images.open, &images.latchingReset, &images.openHigh,
                    &images.readbackAvailable, &images.readbackInverted})
        EXPECT_TRUE(v->empty());
    EXPECT_TRUE(images.relayNames.empty());
    // The coil maps must survive Clear, with their values as well as their entries.
    EXPECT_EQ(images.relayCoils.at(0).at("K1"), 4);
    EXPECT_EQ(images.relayComplementCoils.at(0).at("K1"), 5);
}

TEST(RelayStateImagesTest, StoreCommandedReplacesTheImage) {
    RelayStateImages images;
    coilStateAt(images.commanded, 0).SetWord(0, 1);
    std::vector<CoilStateBits> work = images.commanded;
    // Bit 33 is bit 1 of word 1, so the new image becomes {0, 2}. The edit goes to the copy and
    // reaches the stored images through StoreCommanded.
    coilStateAt(work, 1).SetBit(33, true);
    images.StoreCommanded(work);
    ASSERT_EQ(images.commanded.size(), 2u);
    EXPECT_EQ(images.commanded[1], bits({0, 2}, 0, 1));
    // Storing carries the dirty ranges over with the words: image 0 still has the range it got
    // before the copy was taken.
    EXPECT_EQ(images.commanded[0], bits({1}, 0, 0));
}

} // namespace
