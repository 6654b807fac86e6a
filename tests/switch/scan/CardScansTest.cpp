// What the session keeps of each card's scan decides how the next call asks it: one silence of a
// card drops it only when it was silent before, whichever call met the silence.
#include <gtest/gtest.h>

#include "switch/scan/CardScans.h"

namespace {

ScanAnswers heard(std::size_t card, ScanAnswer answer) {
    ScanAnswers answers;
    answers.cards.push_back(CardAnswer{card, answer, 0, nullptr});
    return answers;
}

struct SilenceCase {
    const char* name;
    ScanAnswer before; // what the card said to the ask before its silence
    bool deafAfterOneSilence;
};

class CardScansSilenceTest : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(CardScansSilenceTest, OnlyASecondSilenceDropsTheCard) {
    const SilenceCase& c = GetParam();
    CardScans scans;
    scans.reset(2);
    scans.record(heard(0, c.before));
    scans.record(heard(0, ScanAnswer::NoAnswer));
    EXPECT_EQ(scans.deaf(0), c.deafAfterOneSilence);
    EXPECT_TRUE(scans.mayScan(0)) << "a silent card may scan: the emergency stop stops it";
    EXPECT_TRUE(scans.bounded(0)) << "asked from now on within the question's bound";
    scans.record(heard(0, ScanAnswer::NoAnswer));
    EXPECT_TRUE(scans.deaf(0)) << "silent a second time";
    EXPECT_FALSE(scans.deaf(1)) << "the other card is not touched";
}

INSTANTIATE_TEST_SUITE_P(Answers, CardScansSilenceTest,
                         ::testing::Values(SilenceCase{"AnsweredNotScanning", ScanAnswer::NotScanning, false},
                                           SilenceCase{"AnsweredScanning", ScanAnswer::Scanning, false},
                                           SilenceCase{"CouldNotSay", ScanAnswer::CannotSay, false},
                                           SilenceCase{"SilentBefore", ScanAnswer::NoAnswer, true},
                                           SilenceCase{"NotReachedBefore", ScanAnswer::NotAsked, true}),
                         [](const ::testing::TestParamInfo<SilenceCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CardScans, ACardSilentAtTheOpenIsAskedOnceMoreAndAStartAsksItAgain) {
    CardScans scans;
    scans.reset(1);
    scans.record(heard(0, ScanAnswer::NoAnswer));
    EXPECT_FALSE(scans.deaf(0));
    EXPECT_EQ(scans.toAskAgain(), std::vector<std::size_t>{0});
    EXPECT_TRUE(scans.anyToAskAgain());
    scans.started(1);
    EXPECT_FALSE(scans.deaf(0));
    EXPECT_FALSE(scans.anyToAskAgain()) << "a started card is asked by the poll, not as one unanswered";
    scans.record(heard(0, ScanAnswer::NoAnswer));
    EXPECT_TRUE(scans.deaf(0)) << "silent once before in this session";
}

} // namespace
