// A scan list is refused exactly when an image the cards would pass through joins two sources:
// random lists, modes, Continuous and Repeat on the card of sourcebus.dcf (a meter on R1 and a
// supply on R2, both reaching C1 and C2 over the bus X and C3 directly, whose relays lie in two
// coil words), over
// both transports. Each list is first played with the rows unmarked, so that the card shows every
// image it goes through; the same list with the rows marked as sources must then be refused if one
// of those images joined the rows, and otherwise be taken and played without any such image. The
// joins are worked out here from the card's coil words alone, with a union-find of the card's
// wiring, not with the driver's routing model. An object-protocol card is given no pass count, and
// its form does not say whether it plays a list again: a list that Continuous or Repeat asks to run
// again is judged as if it did, and the emulator's card is told to, so that it shows those images;
// Tarlo cards take the pass count.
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
        cards.scan[0]->setRunsListAgain(!cards.tarlo() && wraps(list));
        return outcomeOf([&] {
            scan.put_Continuous(list.continuous);
            scan.put_Repeat(list.repeat);
            scan.put_Input(kSoftwareTrigger);
            scan.ConfigureList(list.text, list.mode);
            scan.Initiate();
        });
    }
    // Whether the driver is asked for more than one pass: the Repeat set after Continuous decides.
    static bool wraps(const RandomList& list) { return list.repeat > 1; }
    // Triggers the scan through every pass the judgement looks at (two for a list that runs
    // again, the third being the second once more; an object-protocol card told to run it again
    // does so until aborted) and answers whether any image the card went through joined the rows.
    bool play(const RandomList& list) {
        const int passes = cards.tarlo() ? (list.continuous ? 2 : std::max(1, list.repeat))
                           : wraps(list) ? 2
                                         : 1;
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
// wired together, the meter on R1 of card a and the supply on R2 of card b.
class WiredMatrices {
public:
    WiredMatrices(const std::vector<Transport>& forms, const char* host, const std::string& options = "")
        : cards(forms, host, options,
                {pathtest::readTextFile(std::string(ZELTO_TEST_DATA_DIR) + "/matrix.dcf"), "MTX-2X3", 1}) {}

    void wire() { ASSERT_EQ(cards.session.lib->InstrumentSpecific->ExternalConnection(a("C3"), b("C3")), 0); }
    std::string a(const char* channel) { return cards.name(0, channel); }
    std::string b(const char* channel) { return cards.name(1, channel); }
    void markSources(bool marked) {
        cards.session.model().FindChannel(a("R1"))->SetSource(marked);
        cards.session.model().FindChannel(b("R2"))->SetSource(marked);
    }
    // A list written with M for the meter's path over the wire (a!R1 to b!R1), S for the supply's
    // (b!R2 to a!R2), and a! and b! for the cards' slots.
    std::string expand(const std::string& list) {
        const std::string meter = "a!R1->a!C3->b!C3->b!R1", supply = "b!R2->b!C3->a!C3->a!R2";
        std::string text;
        for (const char c : list)
            text += c == 'M' ? meter : c == 'S' ? supply : std::string(1, c);
        std::string named;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if ((text[i] == 'a' || text[i] == 'b') && i + 1 < text.size() && text[i + 1] == '!') {
                named += std::to_string(cards.module(text[i] == 'a' ? 0 : 1).slot);
                continue;
            }
            named += text[i];
        }
        return named;
    }
    Outcome start(const std::string& list, std::int32_t mode, bool continuous) {
        return outcomeOf([&] {
            scan.put_Continuous(continuous);
            scan.put_Input(kSoftwareTrigger);
            scan.ConfigureList(expand(list), mode);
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
    // Up to `triggers` software triggers, or as far as the cards run: whether any left the sources
    // joined.
    bool play(int triggers) {
        bool joined = false;
        for (int trigger = 0; trigger < triggers; ++trigger) {
            bool scanning = false;
            EXPECT_EQ(scan.get_IsScanning(scanning), 0);
            if (!scanning) break;
            EXPECT_EQ(scan.SendSoftwareTrigger(), 0);
            joined = joined || sourcesJoined();
        }
        return joined;
    }
    int starts() {
        int n = 0;
        for (const auto& card : cards.scan)
            n += card->starts();
        return n;
    }

    static constexpr std::int32_t kBreakBeforeMake = 0, kBreakAfterMake = 1, kNone = 2;
    scantest::ScanCards cards;
    LibSwitchScan& scan = cards.lib();
};

// The three pairings of the forms, each Tarlo card on a host of its own test.
struct WiredSet {
    std::vector<Transport> forms; // of a, b
    const char* host;             // of the Tarlo cards
    bool joinsAtTheWrap;          // of the list of EachCardIsJudgedAsItPlaysTheList, as the cards play it
};

void PrintTo(const WiredSet& set, std::ostream* out) {
    for (const Transport form : set.forms)
        *out << (form == Transport::Tarlo ? "Tarlo " : "HTTP ");
}

std::string setName(const ::testing::TestParamInfo<WiredSet>& info) {
    std::string name;
    for (const Transport form : info.param.forms)
        name += form == Transport::Tarlo ? "Tarlo" : "Http";
    return name;
}

class ScanWiredSetEmulatorTest : public ::testing::TestWithParam<WiredSet>, public WiredMatrices {
protected:
    ScanWiredSetEmulatorTest() : WiredMatrices(GetParam().forms, GetParam().host) {}
    void SetUp() override {
        ASSERT_EQ(cards.opened.code, 0) << cards.opened.text;
        wire();
    }
};

// In mode None the list joins b!R2 to a!R2 over the wire, releases that, and joins a!R1 to b!R1; it
// never holds the two sources together in its pass. With Continuous on, a Tarlo card goes on with
// entry 1, which writes its word whole (its K23 closed, its K13 open); the emulator's
// object-protocol card ends holding its K13. With a on HTTP and b on Tarlo the wrap joins the meter
// to the supply (a!K13, the wire, b!K23); on every pairing it would while card b has taken the
// wrap's trigger and card a not yet, so the list is refused on all of them, naming entry 1, and no
// card starts. Ended with an entry that releases everything, it is taken and never joins them.
TEST_P(ScanWiredSetEmulatorTest, EachCardIsJudgedAsItPlaysTheList) {
    const char* list = "S;~b!R2->a!R2;M";
    markSources(false);
    const Outcome unmarked = start(list, kNone, true);
    ASSERT_EQ(unmarked.code, 0) << unmarked.text;
    // Two passes and entry 1 of the third, or as far as the cards run.
    EXPECT_EQ(play(7), GetParam().joinsAtTheWrap) << "what the cards do";
    ASSERT_EQ(cards.session.lib->Utility->Reset(), 0);
    wire();
    markSources(true);
    const int startsBefore = starts();
    const Outcome started = start(list, kNone, true);
    EXPECT_EQ(started.code, kTwoSources);
    EXPECT_EQ(started.text,
              "A connection between two different sources is not allowed. (Scan list entry: 1)");
    EXPECT_EQ(starts(), startsBefore) << "no card started again";
    // Ended with a release of everything, the list only closes at the wrap.
    const Outcome released = start(std::string(list) + ";~ALL", kNone, true);
    ASSERT_EQ(released.code, 0) << released.text;
    EXPECT_FALSE(play(9)) << "the cards joined the sources";
}

// Lists as a station writes them for the meter and the supply, without Continuous. A trigger that
// changes both cards passes through the images where one has taken it and the other not: where one
// of them joins the meter to the supply, the list is refused naming that entry, no card started;
// an empty or release entry between the meter's entry and the supply's keeps them apart, and the
// cards never join them. The routing model's refusals name their entry too.
struct StationList {
    const char* list;
    std::int32_t mode;
    std::int32_t code; // 0: taken
    int entry;         // named by the refusal
};

constexpr std::int32_t kLegNotDirect = errorCode(0x80042013);

constexpr StationList kStationLists[] = {
    // Card a's make of the supply's entry comes before card b's release of the meter's, or after.
    {"S;~b!R2->a!R2&M", WiredMatrices::kNone, kTwoSources, 2},
    {"M;~a!R1->b!R1&S", WiredMatrices::kNone, kTwoSources, 2},
    {"M;S", WiredMatrices::kBreakBeforeMake, kTwoSources, 2},
    {"S;M", WiredMatrices::kBreakBeforeMake, kTwoSources, 2},
    {"S;M;a!R1->a!C1", WiredMatrices::kBreakBeforeMake, kTwoSources, 2},
    // The supply's path cannot pass the wire that the meter's holds beside it.
    {"M;S", WiredMatrices::kBreakAfterMake, kLegNotDirect, 2},
    {"S;;M;;", WiredMatrices::kBreakAfterMake, 0, 0},
    {"S;;M", WiredMatrices::kBreakBeforeMake, 0, 0},
    {"S;~b!R2->a!R2;M", WiredMatrices::kNone, 0, 0},
};

TEST_P(ScanWiredSetEmulatorTest, AListIsJudgedAsTheCardsTakeEachTriggerOneAfterAnother) {
    markSources(true);
    for (const StationList& station : kStationLists) {
        SCOPED_TRACE(std::string(station.list) + " mode " + std::to_string(station.mode));
        const int startsBefore = starts();
        const Outcome started = start(station.list, station.mode, false);
        EXPECT_EQ(started.code, station.code) << started.text;
        if (station.code != 0) {
            const std::string named = " (Scan list entry: " + std::to_string(station.entry) + ")";
            EXPECT_TRUE(started.text.size() > named.size() &&
                        started.text.compare(started.text.size() - named.size(), named.size(), named) == 0)
                << started.text;
            EXPECT_EQ(starts(), startsBefore) << "no card started";
        } else {
            EXPECT_FALSE(play(8)) << "the cards joined the sources";
            bool scanning = true;
            EXPECT_EQ(scan.get_IsScanning(scanning), 0);
            EXPECT_FALSE(scanning) << "every entry took its trigger";
        }
        EXPECT_FALSE(sourcesJoined());
        ASSERT_EQ(cards.session.path().DisconnectAll(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ScanWiredSetEmulatorTest,
    ::testing::Values(WiredSet{{Transport::ObjectProtocol, Transport::Tarlo}, "127.0.94.2", true},
                      WiredSet{{Transport::Tarlo, Transport::ObjectProtocol}, "127.0.94.3", false},
                      WiredSet{{Transport::Tarlo, Transport::Tarlo}, "127.0.94.4", false},
                      WiredSet{{Transport::ObjectProtocol, Transport::ObjectProtocol}, "", false}),
    setName);

// A trigger that card b does not take (a Tarlo card leaves it unanswered, an object-protocol card
// refuses it): card a has taken it, card b holds the entry before. A list is taken only when that
// image keeps the meter from the supply, so the cards never join them, and the failure names card
// b; AbortScan ends the scan.
struct TriggerFault {
    const char* list;
    std::int32_t mode;
    int fault; // the trigger card b does not take
};

constexpr TriggerFault kTriggerFaults[] = {
    {"S;~b!R2->a!R2;M", WiredMatrices::kNone, 2},
    {"S;~b!R2->a!R2&M", WiredMatrices::kNone, 2},
    {"S;M;a!R1->a!C1", WiredMatrices::kBreakBeforeMake, 2},
    {"S;;M", WiredMatrices::kBreakBeforeMake, 3},
};

class ScanTriggerFaultEmulatorTest : public ::testing::TestWithParam<WiredSet>, public WiredMatrices {
protected:
    // A Tarlo card's trigger left unanswered fails after the reply time-out.
    ScanTriggerFaultEmulatorTest()
        : WiredMatrices(GetParam().forms, GetParam().host, "DriverSetup=LurakTimeout=2000") {}
    void SetUp() override {
        ASSERT_EQ(cards.opened.code, 0) << cards.opened.text;
        wire();
    }
    void fault(bool on) {
        if (GetParam().forms[1] == Transport::Tarlo)
            cards.scan[1]->setDropsTrigger(on);
        else
            cards.scan[1]->setRefusesTrigger(on);
    }
};

TEST_P(ScanTriggerFaultEmulatorTest, ATriggerACardDoesNotTakeLeavesNoImageTheStartDidNotJudge) {
    markSources(true);
    const std::string slotB = std::to_string(cards.module(1).slot);
    for (const TriggerFault& station : kTriggerFaults) {
        SCOPED_TRACE(std::string(station.list) + " mode " + std::to_string(station.mode));
        const Outcome started = start(station.list, station.mode, false);
        if (started.code == kTwoSources) continue; // refused: no card plays it
        ASSERT_EQ(started.code, 0) << started.text;
        for (int trigger = 1; trigger < station.fault; ++trigger) {
            EXPECT_EQ(scan.SendSoftwareTrigger(), 0);
            EXPECT_FALSE(sourcesJoined());
        }
        fault(true);
        const Outcome failed = outcomeOf([&] { scan.SendSoftwareTrigger(); });
        fault(false);
        EXPECT_NE(failed.code, 0);
        EXPECT_EQ(failed.text.rfind("Slot " + slotB + ": ", 0), 0u) << failed.text;
        EXPECT_FALSE(sourcesJoined()) << "card a took the trigger, card b did not";
        const Outcome aborted = outcomeOf([&] { scan.Abort(); });
        EXPECT_EQ(aborted.code, 0) << aborted.text;
        EXPECT_FALSE(sourcesJoined());
        ASSERT_EQ(cards.session.lib->Utility->Reset(), 0);
        wire();
        markSources(true);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ScanTriggerFaultEmulatorTest,
    ::testing::Values(WiredSet{{Transport::ObjectProtocol, Transport::Tarlo}, "127.0.102.2", false},
                      WiredSet{{Transport::Tarlo, Transport::Tarlo}, "127.0.102.3", false},
                      WiredSet{{Transport::ObjectProtocol, Transport::ObjectProtocol}, "", false}),
    setName);

// An object-protocol card is given no pass count, and its form does not say whether it runs a list
// again: a continuous list is judged as if it did. The list of "How a list is judged" on
// sourcebus.dcf keeps the rows apart in its pass, but entry 1 again writes word 0 with R1-X and X-C1
// closed while word 1 still holds R2-X and X-C2: a card that runs it again joins the rows.
TEST(ScanObjectProtocolWrapEmulatorTest, AContinuousListIsJudgedAsIfTheCardRanItAgain) {
    scantest::ScanCards cards(Transport::ObjectProtocol, 1, "", "", sourceBusCard());
    ASSERT_EQ(cards.opened.code, 0) << cards.opened.text;
    LibSwitchScan& scan = cards.lib();
    cards.scan[0]->setRunsListAgain(true);
    // The card's definition marks its rows as sources: played unmarked, it shows its images.
    auto mark = [&](bool marked) {
        for (const char* row : {"R1", "R2"})
            cards.session.model().FindChannel(cards.name(0, row))->SetSource(marked);
    };
    mark(false);
    auto start = [&] {
        return outcomeOf([&] {
            scan.put_Continuous(true);
            scan.put_Input(kSoftwareTrigger);
            scan.ConfigureList("R1->C1;R1->C3;R2->C2", 1);
            scan.Initiate();
        });
    };
    const Outcome unmarked = start();
    ASSERT_EQ(unmarked.code, 0) << unmarked.text;
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(scan.SendSoftwareTrigger(), 0);
    bool joined = false;
    for (const Image& image : cards.scan[0]->applied())
        joined = joined || rowsJoined(image);
    EXPECT_TRUE(joined) << "a card that runs the list again joins the rows at the wrap";
    ASSERT_EQ(scan.Abort(), 0);
    ASSERT_EQ(cards.session.lib->Utility->Reset(), 0);
    mark(true);
    const Outcome marked = start();
    EXPECT_EQ(marked.code, kTwoSources);
    EXPECT_EQ(marked.text, "A connection between two different sources is not allowed. (Scan list entry: 1)");
    EXPECT_EQ(cards.scan[0]->starts(), 1) << "no card started again";
}

INSTANTIATE_TEST_SUITE_P(Transports, ScanJudgementEmulatorTest,
                         ::testing::Values(Transport::ObjectProtocol, Transport::Tarlo),
                         scantest::transportName);

} // namespace
