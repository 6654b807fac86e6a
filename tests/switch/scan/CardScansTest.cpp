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

// An answer clears a card's silences: two late answers in one session, with an answer between
// them, are two first silences, and the card is still asked (and may scan).
TEST(CardScans, AnAnswerBetweenTwoSilencesClearsTheFirst) {
    for (ScanAnswer between : {ScanAnswer::Scanning, ScanAnswer::NotScanning, ScanAnswer::CannotSay}) {
        CardScans scans;
        scans.reset(1);
        scans.record(heard(0, ScanAnswer::Scanning));
        scans.record(heard(0, ScanAnswer::NoAnswer));
        scans.record(heard(0, between));
        scans.record(heard(0, ScanAnswer::NoAnswer));
        EXPECT_FALSE(scans.deaf(0)) << static_cast<int>(between);
        EXPECT_TRUE(scans.mayScan(0));
        EXPECT_TRUE(scans.bounded(0));
        scans.record(heard(0, ScanAnswer::NoAnswer));
        EXPECT_TRUE(scans.deaf(0)) << "silent twice with no answer between";
    }
    // The same where the answer came on the road of a card that answers.
    CardScans scans;
    scans.reset(1);
    scans.record(heard(0, ScanAnswer::NoAnswer));
    scans.answered(0, ScanAnswer::Scanning);
    scans.record(heard(0, ScanAnswer::NoAnswer));
    EXPECT_FALSE(scans.deaf(0));
}

// A card never heard (the cards of an open with reset) is asked within the bound, until it answers.
TEST(CardScans, ACardNeverHeardIsAskedWithinTheBound) {
    CardScans scans;
    scans.stopped(1);
    EXPECT_TRUE(scans.bounded(0));
    EXPECT_TRUE(scans.bounded(1));
    EXPECT_FALSE(scans.mayScan(1)) << "its stop was taken";
    scans.started(2);
    scans.answered(0, ScanAnswer::Scanning);
    EXPECT_FALSE(scans.bounded(0));
    EXPECT_TRUE(scans.bounded(1));
}

// A card that took its stop does not scan, whatever it cannot say or leaves unanswered, until it
// says it scans or the session starts one; a card that refused its stop owes it and may scan.
TEST(CardScans, AStopTakenHoldsUntilTheCardSaysOtherwise) {
    CardScans scans;
    scans.reset(2);
    scans.record(heard(0, ScanAnswer::CannotSay));
    EXPECT_TRUE(scans.mayScan(0)) << "not known at the open";
    EXPECT_TRUE(scans.anyMayScan());
    scans.stopped(0);
    for (ScanAnswer says : {ScanAnswer::CannotSay, ScanAnswer::NoAnswer, ScanAnswer::NotAsked})
        scans.record(heard(0, says));
    EXPECT_FALSE(scans.mayScan(0));
    EXPECT_FALSE(scans.anyMayScan());
    scans.record(heard(0, ScanAnswer::Scanning));
    EXPECT_TRUE(scans.mayScan(0)) << "started since by someone else";

    scans.stopRefused(1);
    EXPECT_TRUE(scans.stopOwed(1));
    EXPECT_TRUE(scans.mayScan(1));
    EXPECT_TRUE(scans.anyToAskAgain()) << "asked again by the next call that needs to know";
    scans.stopped(1);
    EXPECT_FALSE(scans.stopOwed(1));
    scans.stopRefused(1);
    scans.started(2);
    EXPECT_FALSE(scans.stopOwed(1)) << "a start cleared its memory";
}

} // namespace
