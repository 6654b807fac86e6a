// A simulated session compiles and starts a scan with no card to ask: it ends at once and leaves the
// routing model and the image where the list left them.
#include <gtest/gtest.h>

#include <bit>

#include "core/capabilities/zeltoInherentCapabilityUtility.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/RelayController.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/path/PathSessionSupport.h"

namespace {

TEST(ScanSimulatedTest, ScanEndsAtOnceWhereTheListLeftTheModel) {
    pathtest::PathSession session;
    const Outcome opened = session.openSimulated("scan.dcf");
    ASSERT_EQ(opened.code, 0) << opened.text;
    LibSwitchScan& scan = *session.lib->Scan;
    ASSERT_EQ(scan.put_Input(3), 0);
    ASSERT_EQ(scan.ConfigureTrigger(2.5, 3, 1001), 0);
    ASSERT_EQ(scan.ConfigureList("R1->C1;R2->C2", 2), 0);
    ASSERT_EQ(scan.Initiate(), 0);
    EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{1, 0, 8}));
    // No card runs the scan, so the relays read as the model commands them.
    EXPECT_EQ(dynamic_cast<ImpSwitch&>(*session.lib).relayController->GetRelayStates("K11,K12"),
              (std::vector<std::int32_t>{603, 602}));
    bool scanning = true;
    EXPECT_EQ(scan.get_IsScanning(scanning), 0);
    EXPECT_FALSE(scanning);
    EXPECT_EQ(outcomeOf([&] { session.path().Connect("R1", "C1"); }).code, errorCode(0x8004200C))
        << "the scan's path stays made in mode None";
    EXPECT_EQ(session.path().Disconnect("R1", "C1"), 0);
}

// A reset gives back the default triggers, which the next start hands to the cards: a simulated
// session has none to take them, and starts as before.
TEST(ScanSimulatedTest, AScanAfterAResetStartsWithTheDefaultTriggers) {
    pathtest::PathSession session;
    const Outcome opened = session.openSimulated("scan.dcf");
    ASSERT_EQ(opened.code, 0) << opened.text;
    LibSwitchScan& scan = *session.lib->Scan;
    ASSERT_EQ(scan.ConfigureTrigger(2.5, 3, 2), 0);
    ASSERT_EQ(session.lib->Utility->Reset(), 0);
    std::int32_t input = 0;
    ASSERT_EQ(scan.get_Input(input), 0);
    EXPECT_EQ(input, 1);
    ASSERT_EQ(scan.ConfigureList("R1->C1;R2->C2", 0), 0);
    ASSERT_EQ(scan.Initiate(), 0);
    bool scanning = true;
    EXPECT_EQ(scan.get_IsScanning(scanning), 0);
    EXPECT_FALSE(scanning);
    EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{0, 0, 0}));
}

TEST(ScanSimulatedTest, ListJoiningTwoSourcesIsRefusedAtTheStart) {
    pathtest::PathSession session;
    ASSERT_EQ(session.openSimulated("scan.dcf").code, 0);
    for (const char* row : {"R1", "R2"})
        session.model().FindChannel(row)->SetSource(true);
    LibSwitchScan& scan = *session.lib->Scan;
    ASSERT_EQ(scan.ConfigureList("R1->C1;R2->C1", 2), 0);
    const Outcome started = outcomeOf([&] { scan.Initiate(); });
    EXPECT_EQ(started.code, errorCode(0x8004200B));
    EXPECT_EQ(started.text,
              "A connection between two different sources is not allowed. (Scan list entry: 2)");
    EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{0, 0, 0}));
    EXPECT_TRUE(session.model().topology->explicitPaths.empty());
}

// A list that runs more than once goes from what it leaves at its end straight on with its first
// entry, and each entry changes again only what it changed the first time: in break-after-make the
// last entry stays closed, in None everything the list keeps (an entry of releases alone that
// released nothing the first time releases nothing then either). Break-before-make ends with
// everything open. A refused entry is named by its place in the list as written, each empty entry
// counting; a list taken leaves the model where its first pass ends.
TEST(ScanSimulatedTest, ListsThatJoinTwoSourcesAcrossTheirWrapAreRefused) {
    using Words = std::vector<std::uint32_t>;
    const Words none{0, 0, 0};
    const struct {
        const char* list;
        std::int32_t mode;
        std::int32_t repeat; // -1 continuous
        int entry;           // 0: started
        Words words;         // commanded after the start
    } cases[] = {
        {"R1->C1;R1->C2;R2->C1", 1, -1, 1, none},
        {"R1->C1;R1->C2;R2->C1", 1, 2, 1, none},
        {"R1->C1;R1->C2;R2->C1", 1, 0, 0, {0, 0, 4}},
        {"R1->C1;R1->C2;R2->C1", 1, 1, 0, {0, 0, 4}},
        {"R1->C2;R1->C1;R2->C2;R2->C1", 1, -1, 2, none},
        {"R1->C1;R1->C2;R2->C1", 0, -1, 0, none},
        {"R1->C1;~R1->C1;R2->C1", 2, -1, 1, none},
        {"R1->C1;~R1->C1;R2->C1", 2, 0, 0, {0, 0, 4}},
        {";;R1->C1;~R1->C1;R2->C1", 2, -1, 3, none},
        {"R1->C2;R1->C1;~R1->C1&~R1->C2;R2->C1", 2, -1, 2, none},
        {"R1->C1;~ALL;R2->C1", 2, -1, 1, none},
        {"~ALL;R1->C1;~R1->C1;R2->C1", 2, -1, 2, none},
        {"R1->C1;R2->C2", 2, -1, 0, {1, 0, 8}},
        {"R1->C1;~R1->C1;R2->C2", 2, -1, 0, {0, 0, 8}},
        {"R1->C1;;;R2->C1", 2, 0, 4, none},
        {"R1->C1;/;R2->C1", 2, 0, 4, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " mode " + std::to_string(c.mode) + " repeat " +
                     std::to_string(c.repeat));
        pathtest::PathSession session;
        ASSERT_EQ(session.openSimulated("scan.dcf").code, 0);
        for (const char* row : {"R1", "R2"})
            session.model().FindChannel(row)->SetSource(true);
        LibSwitchScan& scan = *session.lib->Scan;
        ASSERT_EQ(scan.put_Repeat(c.repeat), 0);
        ASSERT_EQ(scan.ConfigureList(c.list, c.mode), 0);
        const Outcome started = outcomeOf([&] { scan.Initiate(); });
        EXPECT_EQ(session.commandedWords(), c.words);
        if (c.entry == 0) {
            EXPECT_EQ(started.code, 0) << started.text;
            // The paths the first pass left, one per relay closed here, and no other.
            std::size_t relays = 0;
            for (std::uint32_t word : c.words)
                relays += static_cast<std::size_t>(std::popcount(word));
            EXPECT_EQ(session.model().topology->explicitPaths.size(), relays);
            EXPECT_EQ(session.path().DisconnectAll(), 0);
            EXPECT_EQ(session.commandedWords(), none);
            continue;
        }
        EXPECT_EQ(started.code, errorCode(0x8004200B));
        EXPECT_EQ(started.text,
                  "A connection between two different sources is not allowed. (Scan list entry: " +
                      std::to_string(c.entry) + ")");
        EXPECT_TRUE(session.model().topology->explicitPaths.empty());
    }
}

// Judged as a card would play them: on sourcebus.dcf (R1 and R2 sources, each reaching C1 and C2
// over the bus X; word 0 holds R1-X, X-C1 and R1-C3, word 1 R2-X, X-C2 and R2-C3), lists whose wrap
// rewrites word 0 as entry 1 left it over what word 1 still holds are refused; on the 2 x 3 matrix,
// whose relays share one word, a list whose every step rewrites that word whole is taken.
TEST(ScanSimulatedTest, ListsAreJudgedOnTheCoilWordsEachStepWrites) {
    const struct {
        const char* card;
        const char* list;
        std::int32_t mode;
        bool r1c1Before;
        int entry; // 0: started
    } cases[] = {
        {"sourcebus.dcf", "R1->C1;R1->C3;R2->C2", 1, false, 1},
        {"sourcebus.dcf", "R1->C1;~R1->C1&R2->C2", 2, false, 1},
        {"sourcebus.dcf", "R1->C3&R1->C1;~R1->C1;R2->C2", 2, true, 1},
        {"sourcebus.dcf", "R1->C1;R1->C3;R2->C2", 1, false, 0},
        {"sourcematrix.dcf", "R1->C2;R1->C1;R2->C3;R2->C1", 1, false, 0},
    };
    for (const auto& c : cases) {
        const bool continuous = &c != &cases[3];
        SCOPED_TRACE(std::string(c.card) + " " + c.list + (continuous ? " continuous" : ""));
        pathtest::PathSession session;
        ASSERT_EQ(session.openSimulated(c.card).code, 0);
        if (c.r1c1Before) {
            ASSERT_EQ(session.path().Connect("R1", "C1"), 0);
        }
        const std::vector<std::uint32_t> before = session.commandedWords();
        const std::size_t pathsBefore = session.model().topology->explicitPaths.size();
        LibSwitchScan& scan = *session.lib->Scan;
        ASSERT_EQ(scan.put_Continuous(continuous), 0);
        ASSERT_EQ(scan.ConfigureList(c.list, c.mode), 0);
        const Outcome started = outcomeOf([&] { scan.Initiate(); });
        if (c.entry == 0) {
            EXPECT_EQ(started.code, 0) << started.text;
            continue;
        }
        EXPECT_EQ(started.code, errorCode(0x8004200B));
        EXPECT_EQ(started.text,
                  "A connection between two different sources is not allowed. (Scan list entry: " +
                      std::to_string(c.entry) + ")");
        EXPECT_EQ(session.commandedWords(), before);
        EXPECT_EQ(session.model().topology->explicitPaths.size(), pathsBefore);
    }
}

// A trigger that changes several cards is judged on every combination of their images, at most
// 4,096: an entry of one path on each of twelve cards (4,096 images) is taken, one on each of
// thirteen is refused naming it, before any card would start.
TEST(ScanSimulatedTest, ATriggerIsJudgedOnTheCombinationsOfAtMostTwelveCardsOfOneStep) {
    for (const int cards : {12, 13}) {
        SCOPED_TRACE(std::to_string(cards) + " cards");
        std::string slots, entry;
        for (int k = 1; k <= cards; ++k) {
            slots += (k > 1 ? "," : "") + std::to_string(k) + "=matrix";
            entry += (k > 1 ? "&" : "") + std::to_string(k) + "!R1->" + std::to_string(k) + "!C1";
        }
        pathtest::PathSession session;
        ASSERT_EQ(
            session.open("TCPIP0::127.0.0.1::INSTR", "Simulate=true, DriverSetup=Slots=(" + slots + ")").code,
            0);
        session.model().FindChannel("1!R1")->SetSource(true);
        session.model().FindChannel("2!R2")->SetSource(true);
        LibSwitchScan& scan = *session.lib->Scan;
        ASSERT_EQ(scan.ConfigureList(entry, 2), 0);
        const Outcome started = outcomeOf([&] { scan.Initiate(); });
        if (cards == 12) {
            EXPECT_EQ(started.code, 0) << started.text;
            continue;
        }
        EXPECT_EQ(started.code, errorCode(0x8004200B));
        EXPECT_EQ(
            started.text,
            "A connection between two different sources is not allowed. (Scan list entry: 1; its trigger "
            "changes more cards at once than the start can judge: give them entries of their own)");
    }
}

} // namespace
