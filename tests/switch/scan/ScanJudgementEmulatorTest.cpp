// A scan list is refused exactly when an image the cards would pass through joins two sources:
// random lists, modes, Continuous and Repeat on the card of sourcebus.dcf (a meter on R1 and a
// supply on R2, both reaching C1 and C2 over the bus X and C3 directly, whose relays lie in two
// coil words), over
// both transports. Each list is first played with the rows unmarked, so that the card shows every
// image it goes through; the same list with the rows marked as sources must then be refused if one
// of those images joined the rows, and otherwise be taken and played without any such image. The
// joins are worked out here from the card's coil words alone, with a union-find of the card's
// wiring, not with the driver's routing model. An object-protocol card is given no pass count and
// plays a list once, so its lists run once; Tarlo cards take Continuous and Repeat.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/capabilities/zeltoInherentCapabilityUtility.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/scan/ScanCardsFixture.h"

namespace {

using scantest::Image;
using scantest::Transport;

constexpr std::int32_t kTwoSources = errorCode(0x8004200B);
constexpr std::int32_t kSoftwareTrigger = 3;

// The card's nodes and the coil bit that joins each pair (word 0: bits 0..2, word 1: bits 32..34).
enum Node { R1, R2, C1, C2, C3, X, kNodes };
struct Wire {
    int bit;
    Node a, b;
};
constexpr Wire kWires[] = {{0, R1, X}, {1, X, C1}, {2, R1, C3}, {32, R2, X}, {33, X, C2}, {34, R2, C3}};

bool rowsJoined(const Image& words) {
    std::array<int, kNodes> parent{};
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int n) {
        while (parent[n] != n)
            n = parent[n] = parent[parent[n]];
        return n;
    };
    for (const Wire& w : kWires) {
        const std::size_t word = static_cast<std::size_t>(w.bit / 32);
        if (word < words.size() && (words[word] >> (w.bit % 32) & 1u)) parent[find(w.a)] = find(w.b);
    }
    return find(R1) == find(R2);
}

const scantest::CardDefinition& sourceBusCard() {
    static const scantest::CardDefinition card{
        pathtest::readTextFile(std::string(ZELTO_TEST_DATA_DIR) + "/sourcebus.dcf"), "SRC-BUS", 2};
    return card;
}

struct RandomList {
    std::string text;
    std::int32_t mode = 0;
    bool continuous = false;
    std::int32_t repeat = 0;
    int entries = 0;
    const char* pathBefore = nullptr; // a column R1 or R2 holds before the scan
};

// Two to four entries of single paths; in mode None an entry may also release a path the list
// holds, alone or with a make. Lists the routing model cannot make (a path twice, X taken) occur
// too: they fail alike with the rows marked or not.
RandomList randomList(std::mt19937& random, bool runsAgain) {
    // R1-C2 and R2-C1 cross X the other way; they count less, so that the lists meet more often.
    static const std::array<const char*, 10> paths{"R1->C1", "R1->C3", "R2->C2", "R2->C3", "R1->C1",
                                                   "R1->C3", "R2->C2", "R2->C3", "R1->C2", "R2->C1"};
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    RandomList list;
    // Break before make joins nothing on this card; the other modes hold two entries' relays at once.
    list.mode = std::array<std::int32_t, 5>{0, 1, 1, 2, 2}[static_cast<std::size_t>(pick(5))];
    list.continuous = runsAgain && pick(2) == 0;
    list.repeat = runsAgain ? pick(4) : pick(2);
    list.entries = 2 + pick(3);
    if (pick(3) == 0) list.pathBefore = pick(2) ? "C1" : "C2";
    std::vector<int> held;
    for (int e = 0; e < list.entries; ++e) {
        std::string entry;
        if (list.mode == 2 && !held.empty() && pick(2) == 0) {
            const std::size_t k = static_cast<std::size_t>(pick(static_cast<int>(held.size())));
            entry = std::string("~") + paths[static_cast<std::size_t>(held[k])];
            held.erase(held.begin() + static_cast<long>(k));
            if (pick(2) == 0) entry += "&";
        }
        if (entry.empty() || entry.back() == '&') {
            const int p = pick(static_cast<int>(paths.size()));
            entry += paths[static_cast<std::size_t>(p)];
            held.push_back(p);
        }
        list.text += (e ? ";" : "") + entry;
    }
    return list;
}

class ScanJudgementEmulatorTest : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override { ASSERT_EQ(cards.opened.code, 0) << cards.opened.text; }

    void markSources(bool marked) {
        for (const char* row : {"R1", "R2"})
            cards.session.model().FindChannel(cards.name(0, row))->SetSource(marked);
    }
    // Back to nothing closed and no scan: a reset, since a list that ran again may leave a relay
    // of its last entry closed without the path (its first entry rewrites the other word only).
    // The reset gives the rows their marks from the card's definition again.
    void clear() {
        ASSERT_EQ(cards.session.lib->Utility->Reset(), 0);
        ASSERT_EQ(cards.coils(0).words(), (Image{0, 0}));
    }
    Outcome start(const RandomList& list) {
        if (list.pathBefore) {
            const std::string row = std::string(list.pathBefore) == "C1" ? "R1" : "R2";
            const Outcome made = outcomeOf([&] { cards.session.path().Connect(row, list.pathBefore); });
            if (made.code != 0) return made;
        }
        return outcomeOf([&] {
            scan.put_Continuous(list.continuous);
            scan.put_Repeat(list.repeat);
            scan.put_Input(kSoftwareTrigger);
            scan.ConfigureList(list.text, list.mode);
            scan.Initiate();
        });
    }
    // Triggers the scan through every pass the judgement looks at (two for a list that runs
    // again, the third being the second once more) and answers whether any image the card went
    // through joined the rows.
    bool play(const RandomList& list) {
        const int passes = list.continuous ? 2 : std::max(1, list.repeat);
        for (int k = 0; k < list.entries * passes + 1; ++k) {
            bool scanning = false;
            EXPECT_EQ(scan.get_IsScanning(scanning), 0);
            if (!scanning) break;
            EXPECT_EQ(scan.SendSoftwareTrigger(), 0);
        }
        bool joined = false;
        for (const Image& image : cards.scan[0]->applied())
            joined = joined || rowsJoined(image);
        return joined;
    }

    scantest::ScanCards cards{GetParam(), 1, "127.0.94.1", "", sourceBusCard()};
    LibSwitchScan& scan = cards.lib();
};

TEST_P(ScanJudgementEmulatorTest, AListIsRefusedExactlyWhenAnImageTheCardsPassThroughJoinsTwoSources) {
    std::mt19937 random(94);
    int refused = 0, taken = 0;
    for (int n = 0; n < 150; ++n) {
        const RandomList list = randomList(random, cards.tarlo());
        SCOPED_TRACE(list.text + " mode " + std::to_string(list.mode) +
                     (list.continuous ? " continuous" : "") + " repeat " + std::to_string(list.repeat) +
                     " before " + (list.pathBefore ? list.pathBefore : "-"));
        clear();
        if (HasFatalFailure()) return;
        markSources(false);
        if (start(list).code != 0) continue; // the model cannot make it: not the rule's case
        const bool joins = play(list);
        clear();
        if (HasFatalFailure()) return;
        markSources(true);
        const int startsBefore = cards.scan[0]->starts();
        const Outcome started = start(list);
        if (joins) {
            EXPECT_EQ(started.code, kTwoSources) << started.text;
            EXPECT_EQ(cards.scan[0]->starts(), startsBefore) << "no card starts";
            ++refused;
        } else {
            ASSERT_EQ(started.code, 0) << started.text;
            EXPECT_FALSE(play(list)) << "the card joined the sources";
            ++taken;
        }
        clear();
        if (HasFatalFailure()) return;
    }
    // The seed gives both kinds of list.
    EXPECT_GT(refused, 3);
    EXPECT_GT(taken, 3);
}

INSTANTIATE_TEST_SUITE_P(Transports, ScanJudgementEmulatorTest,
                         ::testing::Values(Transport::ObjectProtocol, Transport::Tarlo),
                         scantest::transportName);

} // namespace
