// The source rule keeps what each source reaches from one check to the next. These tests drive a
// routing model through everything that changes what is closed (paths made, refused and released,
// relays closed and opened behind the model's back, external connections, resets, source flags)
// and compare each answer of the model with one worked out afresh for the same image.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "link/errors/InternalException.h"
#include "switch/routing/RouteSearch.h"
#include "switch/routing/TestGraph.h"

namespace {

using routing_test::TestGraph;

constexpr std::int32_t kAvailable = 100;
constexpr std::int32_t kSourceConflict = 104;
constexpr ErrorCode kTwoSources = errorCode(0x8004200B);

struct Graph {
    const char* name;
    std::string description;
    int coils; // coil numbers 0 .. coils - 1 on every module the relays name
};

// Each graph holds something the kept state could miss: buses two rows share, a second card two
// module indices after the first, a changeover whose release closes its other throw, a
// multi-wire source, a connection without a common whose endpoints meet one another, and external
// connections.
const Graph kGraphs[] = {
    {"BusMatrix",
     R"(ends r1 r2 r3 c1 c2 c3 | sources r1 r2 c3
        relay R11: r1 > b1@0 | relay R12: r1 > b2@1 | relay R21: r2 > b1@2 | relay R22: r2 > b2@3
        relay R31: r3 > b1@4 | relay R32: r3 > b2@5
        relay C11: c1 > b1@8 | relay C12: c1 > b2@9 | relay C21: c2 > b1@10 | relay C22: c2 > b2@11
        relay C31: c3 > b1@12 | relay C32: c3 > b2@13)",
     14},
    {"TwoCardsApart",
     R"(ends r1 r2 c1 c2 d1 d2 | sources r1 r2 d2
        relay K11: r1 > c1@0 | relay K12: r1 > c2@1 | relay K21: r2 > c1@2 | relay K22: r2 > c2@3
        relay L1 module=2: c1 > d1@0 | relay L2 module=2: c2 > d2@1 | relay L3 module=2: d1 > d2@33)",
     34},
    {"ChangeoverMux", std::string(routing_test::kTwoWireMux) + "| sources comH comL ch3H", 3},
    {"EndpointsMeet",
     R"(ends a b c d e f | sources a f
        relay N nonexclusive: > a@0 b@1 c@2 | relay K: b > e@3 | relay L: c > f@4 | relay M: d > e@5)",
     6},
    {"External",
     R"(ends p q x y z w | sources x y w
        relay P: x > p@0 | relay Q: q > y@1 | relay Z: z > q@2 | relay W: w > z@3 | relay V: p > w@4)",
     5},
};

class SourceGroupsTest : public ::testing::TestWithParam<Graph> {
protected:
    SourceGroupsTest() : g(GetParam().description) {
        for (const auto& [name, c] : g.topology.baseChannels)
            channels.push_back(c.get());
        for (const auto& [name, c] : g.topology.metaChannels)
            channels.push_back(c.get());
    }

    // The rule's answer for a route from a to b in the image, worked out with nothing kept; -1 when
    // the ends or the search decide before the rule does.
    int fresh(path::AbstractChannel* a, path::AbstractChannel* b, const std::vector<CoilStateBits>& image) {
        const auto& paths = g.topology.explicitPaths;
        if (a == b || !a->IsAvailable() || !b->IsAvailable() || (a->IsSource() && b->IsSource()) ||
            paths.count({a, b}) || paths.count({b, a}))
            return -1;
        path::AbstractConnection* last = path::findRoute(a, b, nextPathOwnerId());
        if (!last) return -1;
        path::JoinedSources rule;
        return rule.RouteJoinsTwoSources(g.topology, last, a, b, image) ? 1 : 0;
    }

    // Every pair's CanConnect against the fresh answer.
    void expectEveryPairAgrees(const std::string& after) {
        for (path::AbstractChannel* a : channels)
            for (path::AbstractChannel* b : channels) {
                const int expected = fresh(a, b, g.image);
                if (expected < 0) continue;
                const std::int32_t answer = g.topology.CanConnect(a, b, g.image);
                ASSERT_EQ(answer, expected ? kSourceConflict : kAvailable)
                    << a->name << "-" << b->name << " after " << after;
                ++answered[expected];
            }
    }

    path::AbstractChannel* any(std::mt19937& random) {
        return channels[std::uniform_int_distribution<std::size_t>(0, channels.size() - 1)(random)];
    }

    // Connect judged by the model's kept state, from whatever image it last saw, against the
    // fresh answer; the image is kept only when the make is.
    void connect(path::AbstractChannel* a, path::AbstractChannel* b, SwitchTopology::JoinedSourcesRule rule,
                 std::string& done) {
        const int judged = fresh(a, b, g.image);
        const int expected = rule == SwitchTopology::JoinedSourcesRule::Refuse ? judged : std::min(judged, 0);
        done = "connect " + a->name + " " + b->name;
        std::vector<CoilStateBits> work = g.image;
        try {
            g.topology.Connect(a, b, work, rule);
            EXPECT_NE(expected, 1) << done;
            g.image = std::move(work);
        } catch (const InternalException& e) {
            if (expected >= 0) {
                EXPECT_EQ(e.code == kTwoSources, expected == 1) << done;
            }
        }
    }

    void step(std::mt19937& random, std::string& done) {
        std::vector<CoilStateBits> work = g.image;
        switch (std::uniform_int_distribution<int>(0, 15)(random)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return connect(any(random), any(random), SwitchTopology::JoinedSourcesRule::Refuse, done);
        case 4: // a path made again over relays the cards hold, as an open without reset takes them over
            return connect(any(random), any(random), SwitchTopology::JoinedSourcesRule::Allow, done);
        case 5:
        case 6:
        case 7:
            if (g.topology.explicitPaths.empty()) return;
            {
                auto it = g.topology.explicitPaths.begin();
                std::advance(it, std::uniform_int_distribution<std::size_t>(
                                     0, g.topology.explicitPaths.size() - 1)(random));
                const auto [a, b] = it->first;
                done = "disconnect " + a->name + " " + b->name;
                g.topology.Disconnect(a, b, work);
            }
            break;
        case 8:
            done = "disconnectall";
            g.topology.DisconnectAll(work);
            break;
        case 9:
        case 10:
        case 11: { // a relay closed or opened at relay level, by a scan or by another session
            const auto m = std::uniform_int_distribution<std::size_t>(0, work.size() - 1)(random);
            const auto bit = std::uniform_int_distribution<std::uint32_t>(
                0, static_cast<std::uint32_t>(GetParam().coils - 1))(random);
            const bool closed = work[m].words.size() > bit / 32 && (work[m].words[bit / 32] >> bit % 32 & 1u);
            done = "flip " + std::to_string(m) + "." + std::to_string(bit);
            work[m].SetBit(bit, !closed);
            break;
        }
        case 12: {
            path::AbstractChannel* a = any(random);
            path::AbstractChannel* b = any(random);
            done = "external " + a->name + " " + b->name;
            try {
                g.topology.ExternalConnection(a, b);
            } catch (const InternalException&) {
            }
            return;
        }
        case 13: // reset: the paths and external connections go, the relays stay as the image holds
            done = "reset";
            g.topology.Reset();
            return;
        case 14: { // a source marked or cleared at run time
            path::AbstractChannel* c = any(random);
            done = "source " + c->name;
            c->SetSource(!c->IsSource());
            return;
        }
        default:
            done = "open all";
            for (CoilStateBits& card : work)
                std::fill(card.words.begin(), card.words.end(), 0u);
        }
        g.image = std::move(work);
    }

    TestGraph g;
    std::vector<path::AbstractChannel*> channels;
    int answered[2] = {0, 0}; // routes found free of the rule, and refused by it
};

TEST_P(SourceGroupsTest, KeptAnswersAgreeWithFreshOnes) {
    std::mt19937 random(20261217);
    expectEveryPairAgrees("nothing");
    for (int i = 0; i < 300 && !HasFatalFailure(); ++i) {
        std::string done;
        step(random, done);
        expectEveryPairAgrees(std::to_string(i) + ": " + done);
    }
    EXPECT_GT(answered[0], 100) << "the walk reached few free routes";
    EXPECT_GT(answered[1], 100) << "the walk reached few refusals";
}

// A scan's images judged one after another from the words each step writes: the kept groups,
// brought forward word range by word range, answer as a run begun afresh at the same first image
// and handed the whole image at once. Only joins the first image did not hold count.
TEST_P(SourceGroupsTest, ImageRunsJudgedStepByStepAgreeWithAFreshJump) {
    std::mt19937 random(94);
    const auto coinFlip = [&] { return std::uniform_int_distribution<int>(0, 1)(random) == 1; };
    const std::size_t words = static_cast<std::size_t>(GetParam().coils + 31) / 32;
    int joined = 0, apart = 0;
    for (int run = 0; run < 40 && !HasFatalFailure(); ++run) {
        std::vector<CoilStateBits> image = g.image;
        for (CoilStateBits& card : image) {
            card.words.resize(words, 0u);
            for (std::uint32_t& w : card.words)
                w = coinFlip() ? static_cast<std::uint32_t>(random() & random() & random()) : 0u;
        }
        const std::vector<CoilStateBits> first = image;
        if (!g.topology.BeginImageRun(image)) continue;
        for (int s = 0; s < 12; ++s) {
            const auto m = std::uniform_int_distribution<std::size_t>(0, image.size() - 1)(random);
            const auto w = std::uniform_int_distribution<std::size_t>(0, words - 1)(random);
            const std::size_t n = 1 + (w + 1 < words && coinFlip() ? 1 : 0);
            for (std::size_t k = w; k < w + n; ++k)
                image[m].words[k] ^= 1u << std::uniform_int_distribution<int>(0, 31)(random);
            const path::CoilWords changed[] = {{m, w, n}};
            const bool answer = g.topology.NextImageJoinsTwoSources(image, changed);

            path::JoinedSources fresh;
            ASSERT_TRUE(fresh.BeginRun(g.topology, first));
            std::vector<path::CoilWords> all;
            for (std::size_t k = 0; k < image.size(); ++k)
                all.push_back({k, 0, words});
            // A fresh run's one step walks every group the image changed from the first; the kept
            // run walks this step's alone, the others having been judged at their own steps (and
            // found apart, or the run would have ended there).
            const bool expected = fresh.NextJoinsTwoSources(g.topology, image, all);
            ASSERT_EQ(answer, expected) << "run " << run << " step " << s;
            if (answer) {
                ++joined;
                break;
            }
            ++apart;
        }
    }
    EXPECT_GT(joined, 0) << "no run joined two sources";
    EXPECT_GT(apart, 100) << "few images kept the sources apart";
}

INSTANTIATE_TEST_SUITE_P(Graphs, SourceGroupsTest, ::testing::ValuesIn(kGraphs),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
