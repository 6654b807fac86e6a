// A scan list is refused exactly when an image the cards would pass through joins two sources:
// random lists, modes, Continuous and Repeat on the card of sourcebus.dcf (a meter on R1 and a
// supply on R2, both reaching C1 and C2 over the bus X and C3 directly, whose relays lie in two
// coil words), over
// both transports. Each list is first played with the rows unmarked, so that the card shows every
// image it goes through; the same list with the rows marked as sources must then be refused if one
// of those images joined the rows, and otherwise be taken and played without any such image. The
// joins are worked out here from the card's coil words alone, with a union-find of the card's
// wiring, not with the driver's routing model. An object-protocol card is given no pass count and
// plays a list once whatever Continuous and Repeat say; Tarlo cards take them.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/capabilities/zeltoInherentCapabilityUtility.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/LibSwitchInstrumentSpecific.h"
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
RandomList randomList(std::mt19937& random) {
    // R1-C2 and R2-C1 cross X the other way; they count less, so that the lists meet more often.
    static const std::array<const char*, 10> paths{"R1->C1", "R1->C3", "R2->C2", "R2->C3", "R1->C1",
                                                   "R1->C3", "R2->C2", "R2->C3", "R1->C2", "R2->C1"};
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    RandomList list;
    // Break before make joins nothing on this card; the other modes hold two entries' relays at once.
    list.mode = std::array<std::int32_t, 5>{0, 1, 1, 2, 2}[static_cast<std::size_t>(pick(5))];
    list.continuous = pick(2) == 0;
    list.repeat = pick(4);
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
    // again, the third being the second once more; one on an object-protocol card, which runs a
    // list once) and answers whether any image the card went through joined the rows.
    bool play(const RandomList& list) {
        const int passes = !cards.tarlo() ? 1 : list.continuous ? 2 : std::max(1, list.repeat);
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
        const RandomList list = randomList(random);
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

// Two 2 x 3 matrices (relay Kij joins Ri to Cj, bit 3(i-1) + (j-1) of the one coil word), their C3s
// wired together, the meter on R1 of card a and the supply on R2 of card b. In mode None the list
// joins b!R2 to a!R2 over the wire, releases that, and joins a!R1 to b!R1; it never holds the two
// sources together in its pass. With Continuous on, a Tarlo card goes on with entry 1, which writes
// its word whole (its K23 closed, its K13 open); an object-protocol card ends holding its K13. Only
// with a on HTTP and b on Tarlo does the wrap join the meter to the supply (a!K13, the wire, b!K23).
struct WiredSet {
    std::vector<Transport> forms; // of a, b
    const char* host;             // of the Tarlo cards
    bool joinsAtTheWrap;
};

void PrintTo(const WiredSet& set, std::ostream* out) {
    for (const Transport form : set.forms)
        *out << (form == Transport::Tarlo ? "Tarlo " : "HTTP ");
}

class ScanWiredSetEmulatorTest : public ::testing::TestWithParam<WiredSet> {
protected:
    void SetUp() override {
        ASSERT_EQ(cards.opened.code, 0) << cards.opened.text;
        wire();
    }
    void wire() { ASSERT_EQ(cards.session.lib->InstrumentSpecific->ExternalConnection(a("C3"), b("C3")), 0); }
    std::string a(const char* channel) { return cards.name(0, channel); }
    std::string b(const char* channel) { return cards.name(1, channel); }
    void markSources(bool marked) {
        cards.session.model().FindChannel(a("R1"))->SetSource(marked);
        cards.session.model().FindChannel(b("R2"))->SetSource(marked);
    }
    Outcome start() {
        const std::string list = b("R2") + "->" + b("C3") + "->" + a("C3") + "->" + a("R2") + ";~" + b("R2") +
                                 "->" + a("R2") + ";" + a("R1") + "->" + a("C3") + "->" + b("C3") + "->" +
                                 b("R1");
        return outcomeOf([&] {
            scan.put_Continuous(true);
            scan.put_Input(kSoftwareTrigger);
            scan.ConfigureList(list, kModeNone);
            scan.Initiate();
        });
    }
    // Whether the cards hold the meter and the supply joined, through their relays and the wire.
    bool sourcesJoined() {
        std::array<int, 10> parent{}; // R1 R2 C1 C2 C3 of a, then of b
        std::iota(parent.begin(), parent.end(), 0);
        auto find = [&](int n) {
            while (parent[n] != n)
                n = parent[n] = parent[parent[n]];
            return n;
        };
        for (int card = 0; card < 2; ++card) {
            const std::uint32_t word = cards.coils(static_cast<std::size_t>(card)).words().at(0);
            for (int row = 0; row < 2; ++row)
                for (int column = 0; column < 3; ++column)
                    if (word >> (3 * row + column) & 1u)
                        parent[find(5 * card + row)] = find(5 * card + 2 + column);
        }
        parent[find(4)] = find(9);
        return find(0) == find(6);
    }
    // Two passes and entry 1 of the third, or as far as the cards run: whether any trigger left
    // the sources joined.
    bool play() {
        bool joined = false;
        for (int trigger = 0; trigger < 7; ++trigger) {
            bool scanning = false;
            EXPECT_EQ(scan.get_IsScanning(scanning), 0);
            if (!scanning) break;
            EXPECT_EQ(scan.SendSoftwareTrigger(), 0);
            joined = joined || sourcesJoined();
        }
        return joined;
    }

    static constexpr std::int32_t kModeNone = 2;
    scantest::ScanCards cards{
        GetParam().forms,
        GetParam().host,
        "",
        {pathtest::readTextFile(std::string(ZELTO_TEST_DATA_DIR) + "/matrix.dcf"), "MTX-2X3", 1}};
    LibSwitchScan& scan = cards.lib();
};

// Played with the rows unmarked, the cards show whether the wrap joins them; with the rows marked
// sources, a set whose cards would join them is refused at the start, naming entry 1, and no card
// starts; any other set is taken and its cards never join them.
TEST_P(ScanWiredSetEmulatorTest, EachCardIsJudgedAsItPlaysTheList) {
    markSources(false);
    const Outcome unmarked = start();
    ASSERT_EQ(unmarked.code, 0) << unmarked.text;
    EXPECT_EQ(play(), GetParam().joinsAtTheWrap) << "what the cards do";
    ASSERT_EQ(cards.session.lib->Utility->Reset(), 0);
    wire();
    markSources(true);
    const Outcome started = start();
    if (GetParam().joinsAtTheWrap) {
        EXPECT_EQ(started.code, kTwoSources);
        EXPECT_EQ(started.text,
                  "A connection between two different sources is not allowed. (Scan list entry: 1)");
        for (const auto& card : cards.scan)
            EXPECT_EQ(card->starts(), 1) << "no card started again";
    } else {
        ASSERT_EQ(started.code, 0) << started.text;
        EXPECT_FALSE(play()) << "the cards joined the sources";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ScanWiredSetEmulatorTest,
    ::testing::Values(WiredSet{{Transport::ObjectProtocol, Transport::Tarlo}, "127.0.94.2", true},
                      WiredSet{{Transport::Tarlo, Transport::ObjectProtocol}, "127.0.94.3", false},
                      WiredSet{{Transport::Tarlo, Transport::Tarlo}, "127.0.94.4", false},
                      WiredSet{{Transport::ObjectProtocol, Transport::ObjectProtocol}, "", false}),
    [](const auto& info) {
        std::string name;
        for (const Transport form : info.param.forms)
            name += form == Transport::Tarlo ? "Tarlo" : "Http";
        return name;
    });

INSTANTIATE_TEST_SUITE_P(Transports, ScanJudgementEmulatorTest,
                         ::testing::Values(Transport::ObjectProtocol, Transport::Tarlo),
                         scantest::transportName);

} // namespace
