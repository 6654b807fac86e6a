// Scans end to end against emulated cards on both transports: lists compiled in each break mode, the
// streams the cards decode, the coil images the cards go through when the scan runs, and failures
// that must leave the routing model and the cards in agreement.
#include <gtest/gtest.h>

#include <algorithm>

#include "switch/model/ImpSwitchState.h"
#include "switch/scan/ScanCardsFixture.h"

namespace {

using emulator::ScanStep;
using scantest::Image;
using scantest::Transport;

// A step as the card decodes it: semi ';', slash '/', none "" (make and release steps), then the
// first coil word and the words.
ScanStep st(const char* end, bool last, std::uint32_t first, std::vector<std::uint32_t> words) {
    const std::string e = end;
    return ScanStep{last, !e.empty(), e == "/", e == ";", first, std::move(words)};
}

class ScanCompilerEmulatorTest : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override { ASSERT_EQ(cards.opened.code, 0) << cards.opened.text; }

    std::vector<std::pair<std::string, std::string>> explicitPaths() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& [ends, made] : cards.session.model().topology->explicitPaths)
            out.emplace_back(ends.first->name.substr(ends.first->name.find('!') + 1),
                             ends.second->name.substr(ends.second->name.find('!') + 1));
        std::sort(out.begin(), out.end());
        return out;
    }
    Outcome initiate(const std::string& list, std::int32_t mode) {
        const Outcome configured = outcomeOf([&] { scan.ConfigureList(list, mode); });
        if (configured.code != 0) return configured;
        return outcomeOf([&] { scan.Initiate(); });
    }

    scantest::ScanCards cards{GetParam(), 1, "127.0.52.2"};
    LibSwitchScan& scan = cards.lib();
};

TEST_P(ScanCompilerEmulatorTest, EachModePlaysTheListThroughTheRoutingModel) {
    const struct {
        std::int32_t mode;
        std::vector<ScanStep> steps;
        std::vector<Image> applied;
        std::vector<std::pair<std::string, std::string>> pathsAfter;
    } cases[] = {
        {2,
         {st(";", false, 0, {0x1}), st(";", true, 2, {0x8})},
         {{1, 0, 0}, {1, 0, 8}},
         {{"R1", "C1"}, {"R2", "C2"}}},
        {0,
         {st(";", false, 0, {0x1}), st("", false, 0, {0}), st(";", false, 2, {0x8}), st("", true, 2, {0})},
         {{1, 0, 0}, {0, 0, 0}, {0, 0, 8}, {0, 0, 0}},
         {}},
        {1,
         {st(";", false, 0, {0x1}), st("", false, 2, {0x8}), st(";", true, 0, {0})},
         {{1, 0, 0}, {1, 0, 8}, {0, 0, 8}},
         {{"R2", "C2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        cards.session.path().DisconnectAll();
        cards.coils(0).setWords({0, 0, 0});
        const Outcome started = initiate("R1->C1;R2->C2", c.mode);
        ASSERT_EQ(started.code, 0) << started.text;
        EXPECT_EQ(cards.scan[0]->steps(), c.steps);
        EXPECT_FALSE(cards.scan[0]->streamFaulty());
        EXPECT_EQ(cards.scan[0]->applied(), c.applied) << "an immediate scan runs through at once";
        EXPECT_EQ(cards.session.commandedWords(), c.applied.back()) << "the image after the last step";
        EXPECT_EQ(explicitPaths(), c.pathsAfter);
        bool scanning = true;
        EXPECT_EQ(scan.get_IsScanning(scanning), 0);
        EXPECT_FALSE(scanning);
    }
}

// An empty entry takes its trigger like any other: in both break modes that trigger opens the
// entry before it (break-before-make runs the earlier entry's release step first, break-after-make
// releases the earlier entry for it), in None it changes nothing.
TEST_P(ScanCompilerEmulatorTest, AnEmptyEntryOpensTheEntryBeforeItInTheBreakModes) {
    const struct {
        std::int32_t mode;
        std::vector<Image> advances;
    } cases[] = {
        {0, {{1, 0, 0}, {0, 0, 0}, {0, 0, 8}}},
        {1, {{1, 0, 0}, {0, 0, 0}, {0, 0, 8}}},
        {2, {{1, 0, 0}, {1, 0, 0}, {1, 0, 8}}},
    };
    ASSERT_EQ(scan.put_Input(3), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        cards.session.path().DisconnectAll();
        ASSERT_EQ(initiate("R1->C1;;R2->C2", c.mode).code, 0);
        for (std::size_t k = 0; k < c.advances.size(); ++k)
            ASSERT_EQ(scan.SendSoftwareTrigger(), 0);
        EXPECT_EQ(cards.scan[0]->advances(), c.advances);
        EXPECT_EQ(scan.WaitForScanComplete(1000), 0);
    }
}

// A release marked with the grave accent before a step of paths: only the relays both share stay
// closed in between, and the paths are made once.
TEST_P(ScanCompilerEmulatorTest, MergedBreakStepKeepsOnlySharedRelaysClosed) {
    const Outcome started = initiate("R1->C1&R2->C2;`R2->C2;R2->C1", 2);
    ASSERT_EQ(started.code, 0) << started.text;
    EXPECT_EQ(cards.scan[0]->steps(), (std::vector<ScanStep>{st(";", false, 0, {1, 0, 8}),
                                                             st(";", false, 2, {0}), st(";", true, 2, {4})}));
    EXPECT_EQ(cards.scan[0]->applied(), (std::vector<Image>{{1, 0, 8}, {1, 0, 0}, {1, 0, 4}}));
    EXPECT_EQ(explicitPaths(),
              (std::vector<std::pair<std::string, std::string>>{{"R1", "C1"}, {"R2", "C1"}}));
}

TEST_P(ScanCompilerEmulatorTest, UserPathsAreTakenOverOrReleasedByTheMode) {
    ASSERT_EQ(cards.session.path().Connect("R1", "C1"), 0);
    // Mode None takes the user's path over, and a later release may end it.
    ASSERT_EQ(initiate("R1->C1;~R1->C1;R2->C2", 2).code, 0);
    EXPECT_EQ(cards.scan[0]->applied(), (std::vector<Image>{{1, 0, 0}, {0, 0, 0}, {0, 0, 8}}));
    EXPECT_EQ(explicitPaths(), (std::vector<std::pair<std::string, std::string>>{{"R2", "C2"}}));

    // The break modes release every path first.
    ASSERT_EQ(initiate("R1->X->C2", 0).code, 0);
    EXPECT_EQ(cards.scan[0]->steps(),
              (std::vector<ScanStep>{st(";", false, 1, {0x4, 0x10}), st("", true, 1, {0, 0})}));
    EXPECT_EQ(cards.scan[0]->steps().front().words.size(), 2u) << "word 2 lost R2->C2 and gained X->C2";
    EXPECT_TRUE(explicitPaths().empty());
}

TEST_P(ScanCompilerEmulatorTest, RefusedStepsLeaveTheModelAsTheCardsAre) {
    const struct {
        std::string list;
        std::int32_t mode;
        ErrorCode code;
        std::string text;
    } cases[] = {
        {"R2->C2;~R1->C2", 2, errorCode(0x80042008),
         "No explicit path exists between the channels. (Scan list entry: 2)"},
        {"R2->C2;R2->C2", 2, errorCode(0x8004200C),
         "An explicit connection between the channels already exists. (Scan list entry: 2)"},
        {"R2->C2;~R1->C2", 0, errorCode(0x80042008),
         "No explicit path exists between the channels. (Scan list entry: 2)"},
        {"R2->C2;R1->R1", 0, errorCode(0x80042015),
         "A channel cannot be connected to itself. (Scan list entry: 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list + " mode " + std::to_string(c.mode));
        cards.session.path().DisconnectAll();
        ASSERT_EQ(cards.session.path().Connect("R1", "C1"), 0);
        const std::vector<std::uint32_t> before = cards.session.commandedWords();
        const Outcome failed = initiate(c.list, c.mode);
        EXPECT_EQ(failed.code, c.code);
        EXPECT_EQ(failed.text, c.text);
        EXPECT_EQ(explicitPaths(), (std::vector<std::pair<std::string, std::string>>{{"R1", "C1"}}))
            << "the scan's paths released, the user's made again";
        EXPECT_EQ(cards.session.commandedWords(), before);
        EXPECT_EQ(cards.scan[0]->starts(), 0);
        EXPECT_EQ(outcomeOf([&] { cards.session.path().Connect("C1", "R1"); }).code, errorCode(0x8004200C))
            << "the user's path still holds its relay";
        EXPECT_EQ(cards.session.path().Connect("R2", "C2"), 0) << "the scan's relays are free again";
    }
}

// With both rows sources, no list may hold them joined on a column: mode None by what it keeps (the
// user's paths too), break-after-make in the step that holds two entries, every mode within one
// entry, and a list that runs again across its wrap, where the first entry meets what the last
// left (an object-protocol card, given no pass count, is judged as one that may run it again too).
// The start is refused, naming the entry by its place in the list as written, and the model stays
// as the cards are.
TEST_P(ScanCompilerEmulatorTest, ListsThatWouldJoinTwoSourcesAreRefusedAtTheStart) {
    for (const char* row : {"R1", "R2"})
        cards.session.model().FindChannel(row)->SetSource(true);
    const struct {
        const char* list;
        std::int32_t mode;
        bool userPath;
        int entry;               // 0: started
        std::int32_t repeat = 0; // -1 continuous
        bool atTheWrap = false;  // joins only where the list runs again
    } cases[] = {
        {"R1->C1;R2->C1", 2, false, 2},
        {"R1->C1;R2->C1", 1, false, 2},
        {"R1->C1&R2->C1", 0, false, 1},
        {"R2->C1", 2, true, 1},
        {"R1->C1;R2->C1", 0, false, 0},
        {"R2->C1", 0, true, 0},
        {"R1->C1;R2->C2", 2, false, 0},
        {"R1->C1;;;R2->C1", 2, false, 4},
        {"R1->C1;R1->C2;R2->C1", 1, false, 1, -1, true},
        {"R1->C1;R1->C2;R2->C1", 1, false, 0},
        {"R1->C1;R1->C2;R2->C1", 0, false, 0, -1},
        {"R1->C1;~R1->C1;R2->C1", 2, false, 1, -1, true},
        {"R1->C1;~R1->C1;R2->C1", 2, false, 0},
        {"R2->C2", 2, true, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " mode " + std::to_string(c.mode) + " repeat " +
                     std::to_string(c.repeat));
        cards.session.path().DisconnectAll();
        if (c.userPath) {
            ASSERT_EQ(cards.session.path().Connect("R1", "C1"), 0);
        }
        ASSERT_EQ(scan.put_Repeat(c.repeat), 0);
        const auto pathsBefore = explicitPaths();
        const std::vector<std::uint32_t> before = cards.session.commandedWords();
        const int startsBefore = cards.scan[0]->starts();
        const Outcome started = initiate(c.list, c.mode);
        if (c.entry == 0) {
            EXPECT_EQ(started.code, 0) << started.text;
            // A continuous scan goes on until it is stopped.
            bool scanning = false;
            ASSERT_EQ(scan.get_IsScanning(scanning), 0);
            if (scanning) {
                ASSERT_EQ(scan.Abort(), 0);
            }
            continue;
        }
        EXPECT_EQ(started.code, errorCode(0x8004200B));
        EXPECT_EQ(started.text,
                  "A connection between two different sources is not allowed. (Scan list entry: " +
                      std::to_string(c.entry) + ")");
        EXPECT_EQ(cards.scan[0]->starts(), startsBefore);
        EXPECT_EQ(cards.session.commandedWords(), before);
        EXPECT_EQ(explicitPaths(), pathsBefore);
    }
}

// Paths that joined two channels before both were marked sources stay the model's when a start fails:
// they are made again as the cards still hold them.
TEST_P(ScanCompilerEmulatorTest, FailedStartKeepsPathsThatJoinedChannelsBeforeTheyWereSources) {
    ASSERT_EQ(cards.session.path().Connect("R1", "C1"), 0);
    ASSERT_EQ(cards.session.path().Connect("R2", "C1"), 0);
    for (const char* row : {"R1", "R2"})
        cards.session.model().FindChannel(row)->SetSource(true);
    const std::vector<std::uint32_t> before = cards.session.commandedWords();
    EXPECT_EQ(initiate("R2->C2;~R1->C2", 0).code, errorCode(0x80042008));
    EXPECT_EQ(explicitPaths(),
              (std::vector<std::pair<std::string, std::string>>{{"R1", "C1"}, {"R2", "C1"}}));
    EXPECT_EQ(cards.session.commandedWords(), before);
}

INSTANTIATE_TEST_SUITE_P(Transports, ScanCompilerEmulatorTest,
                         ::testing::Values(Transport::ObjectProtocol, Transport::Tarlo),
                         scantest::transportName);

} // namespace
