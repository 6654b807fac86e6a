// Scan-word streams byte for byte: headers, runs, markers, tags, the latching reset and the limits
// of the header fields. Object-protocol buffers keep their whole stream, so it can be read back.
#include <gtest/gtest.h>

#include <vector>

#include "link/errors/InternalException.h"
#include "switch/scan/ScanBuffer.h"

namespace {

using Words = std::vector<std::uint32_t>;

// Card images whose words are all unchanged.
std::vector<CoilStateBits> cleanImages(std::size_t cards, std::size_t words) {
    // The words are filled directly rather than through SetWord, so no changed range is recorded.
    std::vector<CoilStateBits> images(cards);
    for (auto& image : images)
        image.words.assign(words, 0);
    return images;
}

// Holds one stream per card plus the count that writeScanStep carries from step to step. A count
// of -1 is a single step that may carry changes, while n >= 0 stands for n + 1 empty steps.
struct Streams {
    explicit Streams(std::size_t cards) {
        for (std::size_t k = 0; k < cards; ++k)
            buffers.push_back(std::make_unique<utils::scanBuffer>(nullptr, -1));
    }
    // A step with the flags of ';' (or '/' when slash).
    void step(std::int32_t count, bool last, std::vector<CoilStateBits>& images, bool slash = false,
              const std::vector<CoilStateBits>& masks = {}) {
        writeScanStep(count, last, 1, slash ? 0 : 1, slash ? 1 : 0, images, masks, buffers, outstanding);
    }
    Words finish(std::size_t k) {
        // Flushing first is required: a run of empty steps is held back in case the next step
        // extends it, and would otherwise be missing from the words.
        EXPECT_EQ(buffers[k]->Flush(), 0);
        return buffers[k]->heldWords();
    }
    utils::ScanBuffers buffers;
    std::int32_t outstanding = 0;
};

TEST(ScanWordsTest, HeaderWordsCarryTagFieldsAndFlags) {
    // The tag fills the top four bits, then come one byte for the first word and one for the
    // count. In the low byte 0x10 is sep, 0x20 last, 0x03 semi and 0x0C slash: tag 15, first 2,
    // count 2 with sep and semi gives 0xF0020213. With count 0 the first byte holds the run length
    // less one.
    const struct {
        std::int32_t first, count;
        bool last;
        std::uint8_t sep, semi, slash;
        std::uint32_t word;
    } cases[] = {
        {2, 2, false, 1, 1, 0, 0xF0020213},  {0, 0, true, 1, 1, 0, 0xF0000033},
        {0, 0, false, 1, 0, 1, 0xF000001C},  {255, 0, false, 0, 0, 0, 0xF0FF0000},
        {1, 255, true, 0, 0, 0, 0xF001FF20},
    };
    for (const auto& c : cases) {
        // The tag is advanced in place by the call, from 15 to its successor 14.
        std::uint32_t tag = 15;
        EXPECT_EQ(makeCoilHeaderWord(tag, c.first, c.count, c.last, c.sep, c.semi, c.slash), c.word);
        EXPECT_EQ(tag, 14u);
    }
    std::uint32_t tag = 15;
    Words tags;
    // Sixteen rounds show the wrap: the fifteen non-zero tags each come once, then 15 returns. Tag
    // 0 does not occur.
    for (int i = 0; i < 16; ++i) {
        tags.push_back(tag);
        tag = nextScanTag(tag);
    }
    EXPECT_EQ(tags, (Words{15, 14, 12, 8, 1, 2, 4, 9, 3, 6, 13, 10, 5, 11, 7, 15}));
}

TEST(ScanWordsTest, ChangedWordsThenAnEmptyRunEndWithTheMarker) {
    Streams s(2);
    auto images = cleanImages(2, 4);
    images[0].SetWord(2, 0x11);
    images[0].SetWord(3, 0x22);
    s.step(-1, false, images);
    s.step(299, true, images);
    // The 300 empty steps become runs of 256 (0xFF) and 43 (0x2A) and the closing marker. The tags
    // run on F, E, C, 8 across all headers of the card.
    EXPECT_EQ(s.finish(0), (Words{0xF0020213, 0x11, 0x22, 0xE0FF0013, 0xC02A0013, 0x80000033}));
    // The card without change: 1 + 299 steps, the last as the marker.
    EXPECT_EQ(s.finish(1), (Words{0xF0FF0013, 0xE02B0013, 0xC0000033}));
    EXPECT_EQ(images[0].firstDirty, -1) << "a written step leaves the image unchanged";
}

TEST(ScanWordsTest, RunsSplitAtTwoHundredFiftySixAndAtOtherFlags) {
    // Steps with the same flags merge even across calls: counts 0, -1 and 2 are 1 + 1 + 3 = 5
    // steps, written as 4. A run holds at most 256 steps, so count 256, being 257 steps, needs a
    // second header. A change from ';' to '/' also starts a new one.
    const struct {
        std::vector<std::pair<std::int32_t, bool>> records; // (empty count, ends with '/')
        Words stream;
    } cases[] = {
        {{{255, false}}, {0xF0FF0013}},
        {{{256, false}}, {0xF0FF0013, 0xE0000013}},
        {{{0, false}, {0, true}}, {0xF0000013, 0xE000001C}},
        {{{0, false}, {-1, false}, {2, false}}, {0xF0040013}},
        {{{-1, true}, {0, true}}, {0xF001001C}},
    };
    for (const auto& c : cases) {
        Streams s(1);
        auto images = cleanImages(1, 1);
        for (const auto& [count, slash] : c.records)
            s.step(count, false, images, slash);
        EXPECT_EQ(s.finish(0), c.stream);
    }
}

TEST(ScanWordsTest, PendingRunGoesBeforeTheNextChange) {
    Streams s(1);
    auto images = cleanImages(1, 2);
    s.step(4, false, images);
    images[0].SetWord(1, 0x8);
    s.step(-1, true, images, true);
    // A last step that carries a change holds the last flag in its own header (0x3C), so no
    // separate marker follows.
    EXPECT_EQ(s.finish(0), (Words{0xF0040013, 0xE001013C, 0x8}));
}

TEST(ScanWordsTest, LatchingResetCoilsClearWithTheNextChange) {
    Streams s(1);
    auto images = cleanImages(1, 2);
    std::vector<CoilStateBits> masks(1);
    // Marks bit 1 of word 0 as a reset coil: it is sent as set once and then dropped from the
    // image.
    masks[0].words = {0x2, 0};
    images[0].SetWord(0, 0x3);
    s.step(-1, false, images, false, masks);
    EXPECT_EQ(images[0].words[0], 0x1u);
    EXPECT_EQ(images[0].firstDirty, 0) << "the cleared reset coil is a change of its own";
    s.step(-1, false, images, false, masks); // carries the cleared coil
    images[0].SetWord(1, 0x4);
    s.step(-1, true, images, false, masks);
    // The third header names word 1 alone, because sending 0x1 had left word 0 unchanged and with
    // no reset coil to clear.
    EXPECT_EQ(s.finish(0), (Words{0xF0000113, 0x3, 0xE0000113, 0x1, 0xC0010133, 0x4}));
}

TEST(ScanWordsTest, ChangesBeyondTheHeaderFieldsAreRefused) {
    // First word and count must each fit in one byte. The three cases exceed it with a count of
    // 300, a first word of 256, and a count of 256.
    const struct {
        std::size_t words;
        std::int32_t first, last;
    } cases[] = {{300, 0, 299}, {300, 256, 256}, {256, 0, 255}};
    for (const auto& c : cases) {
        Streams s(1);
        auto images = cleanImages(1, c.words);
        // The changed range is set directly, since only its bounds matter here and not the words'
        // values.
        images[0].firstDirty = c.first;
        images[0].lastDirty = c.last;
        try {
            s.step(-1, false, images);
            ADD_FAILURE() << c.first << ".." << c.last << " was accepted";
        } catch (const InternalException& e) {
            EXPECT_EQ(e.code, errorCode(0x80044404));
        }
    }
    Streams s(1);
    auto images = cleanImages(1, 256);
    // The highest range that still fits: first word 255 with a count of 1.
    images[0].firstDirty = images[0].lastDirty = 255;
    s.step(-1, true, images);
    EXPECT_EQ(s.finish(0), (Words{0xF0FF0133, 0}));
}

} // namespace
