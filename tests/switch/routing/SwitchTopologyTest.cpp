/*
 * Plays short text scenarios against the routing model and compares what each step answers with
 * the text written beside it. A scenario builds one graph from its description, and its steps
 * share that graph and its relay image, so each step depends on those before it. run() turns a
 * step into one call on the model and its outcome into text: "ok", an answer number, channel
 * names, coil numbers or an error code in hex. The plain tests after the scenario tables use the
 * same steps but also look inside the model, at use marks, links and containers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "link/errors/InternalException.h"
#include "switch/routing/TestGraph.h"

namespace {

using routing_test::kTwoWireMux;
using routing_test::TestGraph;
using routing_test::words;

// A matrix of three rows and three columns joined through two bus channels b1 and b2.
const char* const kMatrix = R"(
    ends r1 r2 r3 c1 c2 c3
    relay R11: r1 > b1@0 | relay R12: r1 > b2@1 | relay R21: r2 > b1@2 | relay R22: r2 > b2@3
    relay R31: r3 > b1@4 | relay R32: r3 > b2@5
    relay C11: c1 > b1@8 | relay C12: c1 > b2@9 | relay C21: c2 > b1@10 | relay C22: c2 > b2@11
    relay C31: c3 > b1@12 | relay C32: c3 > b2@13
)";

// Both poles of K1 on one route: the second pole may only take the position the first one has.
const char* const kGangedRoute = R"(
    ends S T1 T2 U
    relay K1: S > X@0 ; Y > T1@0L T2@0
    relay K2: X > Y@1
    relay K3: S > Z@3 ; W > U@6
    relay K4: Z > W@4
)";

// Two graphs that only an external connection between p and q joins.
const char* const kExternal = R"(
    ends p q x y
    relay P: x > p@0 | relay Q: q > y@1
)";

// A relay with no common before the ">": a route enters at one endpoint and leaves at another, so
// it needs the coils of both. From a to c that is 0 and 2.
const char* const kNonExclusive = "ends a b c | relay N nonexclusive: > a@0 b@1 c@2";

// Leg checks take the first connection in list order and never go back.
const char* const kLegOrderFails = "ends A B C | relay N nonexclusive: > A@0 B@1 C@2 | relay D: A > B@3";
// The same two relays in the other order. Here leg A to B takes D, and N is left for B to C, which
// sets coils 1, 2 and 3. In the list above, A to B takes N first and nothing remains for B to C,
// as D does not touch C.
const char* const kLegOrderPasses = "ends A B C | relay D: A > B@3 | relay N nonexclusive: > A@0 B@1 C@2";

// Gives eight lower-case digits with leading zeros, so expected codes in the scenarios must be
// written that way, as in 0x8004200b. The cast gives %x the unsigned value it needs.
std::string hex(ErrorCode code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<std::uint32_t>(code));
    return text;
}

// Lists the set coils in rising order as module * 1000 + word * 32 + bit: bit 1 of word 1 on
// module 2 reads 2033, and coils of module 0 keep their plain numbers. Numbers of different
// modules stay distinct only below 1000 coils per module.
std::string setCoils(const std::vector<CoilStateBits>& image) {
    std::string out;
    for (std::size_t m = 0; m < image.size(); ++m)
        for (std::size_t w = 0; w < image[m].words.size(); ++w)
            for (int b = 0; b < 32; ++b)
                if (image[m].words[w] >> b & 1u) {
                    if (!out.empty()) out += ' ';
                    out += std::to_string(m * 1000 + w * 32 + b);
                }
    // An image with no coil set gives a word instead of empty text, so a step can state it as its
    // expected result.
    return out.empty() ? "none" : out;
}

// The path text as a path capability reads it: legs from the path's first channel to its last.
std::string legs(const std::vector<path::AbstractChannel*>& fromLast) {
    std::string out;
    // Walks backwards because the list starts at the path's last channel: c1 b1 r1 becomes
    // r1->b1,b1->c1. The list must hold at least one channel, since size() - 1 would wrap on an
    // empty one.
    for (std::size_t i = fromLast.size() - 1; i > 0; --i) {
        if (!out.empty()) out += ',';
        out += fromLast[i]->name + "->" + fromLast[i - 1]->name;
    }
    return out;
}

// Runs one step on the graph. Relay-moving steps edit a working copy of the image that is stored
// back only on success, as the path capability does.
std::string run(TestGraph& g, const std::string& step) {
    // Arguments are read with at(), so a step with too few words throws std::out_of_range. The
    // handler below does not catch that, and a mistyped scenario fails instead of passing as a
    // refusal.
    auto w = words(step);
    auto& t = g.topology;
    std::vector<CoilStateBits> work = g.image;
    try {
        // For setpath everything after the operation is the channel list, which may be empty. For
        // exclude the channels start after the first place the list name occurs in the step, so
        // that name must not also occur inside the word "exclude"; the capital letters used here
        // keep them apart.
        const std::string& op = w.at(0);
        if (op == "connect")
            t.Connect(g.ch(w.at(1)), g.ch(w.at(2)), work);
        else if (op == "setpath")
            t.SetPath(g.chs(step.substr(op.size())), work);
        else if (op == "disconnect")
            t.Disconnect(g.ch(w.at(1)), g.ch(w.at(2)), work);
        else if (op == "disconnectall")
            t.DisconnectAll(work);
        else if (op == "canconnect")
            return std::to_string(t.CanConnect(g.ch(w.at(1)), g.ch(w.at(2)), g.image));
        else if (op == "exclude")
            t.AddPathLevelExcludeList(w.at(1), g.chs(step.substr(step.find(w[1]) + w[1].size())));
        else if (op == "unexclude")
            t.RemovePathLevelExcludeList(w.at(1));
        else if (op == "external")
            t.ExternalConnection(g.ch(w.at(1)), g.ch(w.at(2)));
        else if (op == "reset")
            t.Reset();
        else if (op == "coils")
            return setCoils(g.image);
        else if (op == "close") {
            // A relay the commanded image holds closed without a path: left by an earlier session
            // or closed by a relay-level call.
            coilStateAt(g.image, 0).SetBit(static_cast<std::uint32_t>(std::stoi(w.at(1))), true);
            // Has to return before the store at the end of the chain: work was copied before this
            // coil was set, and moving it into g.image would open the relay again.
            return "ok";
        } else if (op == "getpath" || op == "legs") {
            // The order comes from how the path was made, not from the order of the arguments:
            // after "connect r1 c1", both "getpath r1 c1" and "getpath c1 r1" give c1 b1 r1. Only
            // legs turns it round.
            std::vector<path::AbstractChannel*> out;
            t.GetPath(g.ch(w.at(1)), g.ch(w.at(2)), out);
            return op == "legs" ? legs(out) : TestGraph::names(out);
        } else
            throw std::invalid_argument("unknown step " + step);
        // Steps that leave work alone, such as exclude, external and reset, get here too and store
        // back an equal copy. A reset therefore forgets paths but leaves the relays in the image
        // as they were.
        g.image = std::move(work);
        return "ok";
    } catch (const InternalException& e) {
        // Each refusal in a scenario thus also proves that its code has a text and that the
        // exception carries it. These are EXPECT checks, so the code is still returned and
        // compared with the expected one.
        EXPECT_EQ(e.message, g.errors.formatMessage(e.code)) << step;
        EXPECT_NE(e.message, "(undefined error)") << step;
        return hex(e.code);
    }
}

// Holds bare pointers, so the graph text must outlive the registered tests; string literals and
// strings at namespace scope do.
struct Scenario {
    const char* name;
    const char* graph;
    std::vector<const char*> steps; // "step -> expected result"
};

// Carries no state, as the test body builds the graph itself and no scenario sees relays or paths
// left by another.
class TopologyScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(TopologyScenarioTest, Steps) {
    TestGraph g(GetParam().graph);
    for (const char* line : GetParam().steps) {
        const std::string s = line;
        // The separator has a space on both sides and the first one counts, so arrows inside a
        // result do no harm: "legs c1 r1 -> r1->b1,b1->c1" splits into the step "legs c1 r1" and
        // the result "r1->b1,b1->c1".
        const auto arrow = s.find(" -> ");
        // Stops the scenario here, because npos + 4 would wrap round to 3 and cut the line at a
        // meaningless place.
        ASSERT_NE(arrow, std::string::npos) << s;
        // A mismatch does not stop the scenario. Later steps run on whatever state resulted, so
        // read the first failure before the ones after it.
        EXPECT_EQ(run(g, s.substr(0, arrow)), s.substr(arrow + 4)) << "step: " << s;
    }
}

// The first connect takes b1, whose relays are listed first, and sets coils 0 and 8. With b1 held,
// r2 to c2 goes over b2 with 3 and 11, and r3 finds no bus until a path is released. An end may
// already be in use, but a bus in the middle may not unless it is marked never. EndChecksInOrder
// also pins that an exclude list is looked at before an existing path: once L names r1 and c1,
// canconnect changes from 101 to 102.
INSTANTIATE_TEST_SUITE_P(
    Matrix, TopologyScenarioTest,
    ::testing::Values(
        Scenario{"RouteThroughFirstFreeBus",
                 kMatrix,
                 {"connect r1 c1 -> ok", "getpath r1 c1 -> c1 b1 r1", "getpath c1 r1 -> c1 b1 r1",
                  "legs c1 r1 -> r1->b1,b1->c1", "coils -> 0 8"}},
        Scenario{"HeldBusForcesTheOther",
                 kMatrix,
                 {"connect r1 c1 -> ok", "connect r2 c2 -> ok", "getpath r2 c2 -> c2 b2 r2",
                  "coils -> 0 3 8 11", "connect r3 c3 -> 0x80042011", "canconnect r3 c3 -> 102",
                  "coils -> 0 3 8 11", "disconnect c1 r1 -> ok", "coils -> 3 11", "connect r3 c3 -> ok",
                  "getpath r3 c3 -> c3 b1 r3"}},
        Scenario{"EndChecksInOrder",
                 kMatrix,
                 {"connect r1 r1 -> 0x80042015", "canconnect r1 r1 -> 102", "connect r1 b1 -> 0x80042009",
                  "canconnect b2 c1 -> 105", "connect r1 c1 -> ok", "connect r1 c1 -> 0x8004200c",
                  "connect c1 r1 -> 0x8004200c", "canconnect c1 r1 -> 101", "exclude L r1 c1 -> ok",
                  "connect c1 r1 -> 0x8004440e", "canconnect r1 c1 -> 102", "coils -> 0 8"}},
        Scenario{"ExcludeLists",
                 kMatrix,
                 {"exclude L r1 c1 -> ok", "exclude L r2 -> 0x8004440d", "connect r1 c1 -> 0x8004440e",
                  "connect r1 c2 -> ok", "exclude M r2 b2 c3 -> ok", "unexclude X -> 0x8004440c",
                  "unexclude L -> ok", "connect r1 c1 -> ok"}},
        Scenario{"ExcludeListDoesNotStopARoutePassingThrough",
                 kMatrix,
                 {"exclude L r1 b1 -> ok", "connect r1 c1 -> ok", "getpath r1 c1 -> c1 b1 r1"}},
        Scenario{"DisconnectAndDisconnectAll",
                 kMatrix,
                 {"disconnect r1 c1 -> 0x80042008", "getpath r1 c1 -> 0x80042008", "disconnectall -> ok",
                  "connect r1 c1 -> ok", "connect r2 c2 -> ok", "disconnectall -> ok", "coils -> none",
                  "getpath r2 c2 -> 0x80042008", "canconnect r3 c3 -> 100", "canconnect r1 c1 -> 100"}},
        Scenario{"TargetInUseIsStillAccepted",
                 kMatrix,
                 {"connect r1 c1 -> ok", "connect r2 c1 -> ok", "getpath r2 c1 -> c1 b2 r2"}},
        Scenario{"HeldBusIsSharedWhenNeverInUse",
                 "ends r1 r2 c1 c2 | never b1 | relay R1: r1 > b1@0 | relay R2: r2 > b1@1 | relay C1: c1 > "
                 "b1@2 | relay C2: c2 > b1@3",
                 {"connect r1 c1 -> ok", "connect r2 c2 -> ok", "getpath r2 c2 -> c2 b1 r2"}},
        Scenario{"RowToRowUsesTheFreeBus",
                 kMatrix,
                 {"connect r1 c1 -> ok", "connect r2 r3 -> ok", "getpath r2 r3 -> r3 b2 r2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the caller names each channel, and a single connection must join each neighbouring pair, so
// r1 c1 without a bus is refused. In the second scenario r2 to c2 holds b1, which blocks r1 b1 c1,
// yet r1 b2 c2 passes although its last channel c2 is in use.
INSTANTIATE_TEST_SUITE_P(
    SetPath, TopologyScenarioTest,
    ::testing::Values(
        Scenario{"Legs",
                 kMatrix,
                 {"setpath -> 0x80042005", "setpath r1 -> 0x80042015", "setpath r1 b1 r1 -> 0x80042015",
                  "setpath b1 r1 c1 -> 0x80042009", "setpath r1 c1 -> 0x80042013", "setpath r1 b2 c1 -> ok",
                  "getpath c1 r1 -> c1 b2 r1", "coils -> 1 9", "setpath c1 b1 r1 -> 0x8004200c",
                  "disconnect r1 c1 -> ok", "coils -> none"}},
        Scenario{"MiddleChannelInUseFailsFinalChannelMayBe",
                 kMatrix,
                 {"connect r2 c2 -> ok", "setpath r1 b1 c1 -> 0x80042013", "setpath r1 b2 c2 -> ok",
                  "getpath r1 c2 -> c2 b2 r1"}},
        Scenario{"FirstPassingConnectionIsKept", kLegOrderFails, {"setpath A B C -> 0x80042013"}},
        // N also touches A, the common of the leg before it: the route still reads and closes A-B-C.
        Scenario{"OtherListOrderPasses",
                 kLegOrderPasses,
                 {"setpath A B C -> ok", "getpath A C -> C B A", "coils -> 1 2 3", "disconnect C A -> ok",
                  "coils -> none"}}),
    [](const auto& info) { return std::string(info.param.name); });

// In kGangedRoute, S to X needs coil 0 set. T1 needs the other position of the same relay and is
// refused; T2 agrees, giving coils 0 and 1. S to U would need K3 at coil 3 and at coil 6 at once,
// so it fails as well. A nonexclusive relay entered at its common sets one coil, and is still held
// by a single route: after a to b, a to c has to wait for the release.
INSTANTIATE_TEST_SUITE_P(
    Ganged, TopologyScenarioTest,
    ::testing::Values(
        Scenario{"TwoWireBundlesMoveBothPoles",
                 kTwoWireMux,
                 {"connect COM CH1 -> ok", "getpath COM CH1 -> CH1 A COM", "coils -> 0 1",
                  "connect COM CH3 -> 0x80042011", "canconnect COM CH2 -> 102",
                  "connect comL ch3L -> 0x80042011", "disconnect CH1 COM -> ok", "coils -> none",
                  "connect COM CH3 -> ok", "coils -> 2"}},
        Scenario{"OnePoleBlocksItsPartner",
                 kTwoWireMux,
                 {"connect comH ch2H -> ok", "getpath comH ch2H -> ch2H aH comH",
                  "connect comL ch1L -> 0x80042011", "connect comL ch2L -> 0x80042011",
                  "disconnect comH ch2H -> ok", "connect comL ch1L -> ok"}},
        Scenario{"PartnerOnRouteForcesAgreeingPosition",
                 kGangedRoute,
                 {"canconnect S T1 -> 102", "connect S T1 -> 0x80042011", "connect S T2 -> ok",
                  "getpath S T2 -> T2 Y X S", "coils -> 0 1"}},
        Scenario{"PartnerWithoutAgreeingPositionIsNotUsed", kGangedRoute, {"connect S U -> 0x80042011"}},
        Scenario{"NonExclusiveEnteredAtItsCommon",
                 "ends a b c | relay N nonexclusive: a > b@0 c@1",
                 {"connect a b -> ok", "getpath a b -> b a", "coils -> 0", "connect a c -> 0x80042011",
                  "disconnect a b -> ok", "coils -> none", "connect a c -> ok", "coils -> 1"}},
        Scenario{"NonExclusiveCommonInsideARoute",
                 "ends s t u | relay K: s > m@0 | relay N nonexclusive: m > t@1 u@2",
                 {"connect s t -> ok", "getpath s t -> t m s", "coils -> 0 1", "disconnect t s -> ok",
                  "coils -> none"}},
        Scenario{"EndChannelIsNeverPassedThrough",
                 "ends a b c | relay K1: a > b@0 | relay K2: b > c@1",
                 {"connect a c -> 0x80042011", "connect a b -> ok"}},
        Scenario{
            "HeldConfigurationChannelBlocks",
            "ends a b c d | relay K1: a > m@0 | relay K2: m > b@1 | relay K3: c > m@2 | relay K4: m > d@3",
            {"connect a b -> ok", "connect c d -> 0x80042011", "disconnect a b -> ok", "connect c d -> ok"}},
        Scenario{"NonExclusiveEntersAtOneEndpointLeavesAtAnother",
                 kNonExclusive,
                 {"connect a c -> ok", "getpath a c -> c a", "coils -> 0 2", "connect a b -> 0x80042011",
                  "disconnect a c -> ok", "coils -> none"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Wiring p to q makes both unusable as ends, so connect p x is refused, while routes may now pass
// through them. The route from x to y sets only coils 0 and 1, as the wiring has no coil. After
// the reset p and q are ends again and x no longer reaches y. The reset also drops exclude lists,
// which is why the second scenario can then wire p to q.
INSTANTIATE_TEST_SUITE_P(
    External, TopologyScenarioTest,
    ::testing::Values(Scenario{"JoinsGraphsUntilReset",
                               kExternal,
                               {"connect x y -> 0x80042011", "external p p -> 0x80042015",
                                "external p q -> ok", "external q p -> 0x80042009",
                                "connect p x -> 0x80042009", "canconnect p x -> 105", "connect x y -> ok",
                                "getpath x y -> y q p x", "coils -> 0 1", "reset -> ok", "connect p x -> ok",
                                "connect q y -> ok", "disconnect p x -> ok", "connect x y -> 0x80042011"}},
                      Scenario{"ChecksOfItsOwn",
                               kExternal,
                               {"exclude L p q -> ok", "external p q -> 0x8004440e", "reset -> ok",
                                "external p q -> ok", "reset -> ok", "connect x p -> ok"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A direct 2 x 2 matrix whose rows are sources: a meter on r1, a supply on r2.
const char* const kSourceRows = R"(
    ends r1 r2 c1 c2 | sources r1 r2
    relay K11: r1 > c1@0 | relay K12: r1 > c2@1 | relay K21: r2 > c1@2 | relay K22: r2 > c2@3
)";
// Kept as a named string at namespace scope because the scenarios store only the pointer from
// c_str().
const std::string kMatrixSourceRows = std::string(kMatrix) + "| sources r1 r2";
// The two-wire common is one source over both wires; ch3H is another.
const std::string kMuxTwoSources = std::string(kTwoWireMux) + "| sources comH comL ch3H";

// In the first scenario r1 to c1 closes coil 0; closing coil 2 as well would put both rows on c1,
// so r2 to c1 answers 104 until coil 0 is released. A relay closed without a path counts just the
// same. What matters is whether two sources meet, not whether a channel is shared: in
// ThroughBusesAndPaths r3 may join c1 beside r1, over b2 with coils 5 and 9, since r3 is no
// source.
INSTANTIATE_TEST_SUITE_P(
    JoinedSources, TopologyScenarioTest,
    ::testing::Values(
        Scenario{"SharedColumnJoinsTheRows",
                 kSourceRows,
                 {"connect r1 c1 -> ok", "canconnect r2 c1 -> 104", "connect r2 c1 -> 0x8004200b",
                  "setpath r2 c1 -> 0x8004200b", "coils -> 0", "connect r2 c2 -> ok",
                  "canconnect r1 c2 -> 104", "connect c2 r1 -> 0x8004200b", "coils -> 0 3",
                  "disconnect c1 r1 -> ok", "connect r2 c1 -> ok", "coils -> 2 3"}},
        Scenario{"RelayLeftClosedJoins",
                 kSourceRows,
                 {"close 0 -> ok", "canconnect r2 c1 -> 104", "connect r2 c1 -> 0x8004200b",
                  "setpath r2 c1 -> 0x8004200b", "connect r2 c2 -> ok", "coils -> 0 3"}},
        Scenario{"ThroughBusesAndPaths",
                 kMatrixSourceRows.c_str(),
                 {"connect r1 c1 -> ok", "connect r2 c1 -> 0x8004200b", "canconnect c1 r2 -> 104",
                  "setpath r2 b2 c1 -> 0x8004200b", "connect r2 c2 -> ok", "coils -> 0 3 8 11",
                  "disconnect r2 c2 -> ok", "connect r3 c1 -> ok", "coils -> 0 5 8 9"}},
        // Closed positions count as the route leaves them: K3 closed and K1 resting join COM with ch3H
        // through bH, but making the route to CH1 moves K1 off bH. Both wires of COM are one source.
        Scenario{"ImageTheRouteLeaves",
                 kMuxTwoSources.c_str(),
                 {"close 2 -> ok", "canconnect COM CH1 -> 100", "connect COM CH1 -> ok", "coils -> 0 1 2"}},
        Scenario{"ExternalConnectionJoins",
                 "ends p q x y z | sources x y | relay P: x > p@0 | relay Q: q > y@1 | relay Z: z > q@2",
                 {"external p q -> ok", "connect x z -> ok", "disconnect x z -> ok", "close 1 -> ok",
                  "canconnect x z -> 104", "connect x z -> 0x8004200b"}},
        // Wired to a single channel, each wire of a multi-wire channel meets it; the wiring counts
        // from the call that made it on, also after the rule looked at the model before.
        Scenario{
            "ExternalConnectionToMultiWireChannelJoins",
            "ends a z x y mH mL | sources a y | relay K1: a > mH@0 | relay K2: x > y@1 | relay K3: mH > z@2"
            "| multi M = mH mL",
            {"close 1 -> ok", "canconnect a mH -> 100", "external M x -> ok", "canconnect a z -> 104",
             "connect a z -> 0x8004200b", "reset -> ok", "canconnect a mH -> 100"}},
        // A throw without coil closes nothing the image shows, so s stays alone on its route to y,
        // which the relay left closed joins with the source t.
        Scenario{
            "ThrowWithoutCoilStillJoins",
            "ends s y | sources s t | relay D: s > y | relay K: t > y@0",
            {"canconnect s y -> 100", "close 0 -> ok", "canconnect s y -> 104", "connect s y -> 0x8004200b"}},
        // Nor does a bundle without a member on a wire: both wires of S stay alone on the route.
        Scenario{"BundleWithoutCoilStillJoins",
                 "ends sH sL tH tL | sources sH sL t | relay K: t > tL@0 | multi S = sH sL | multi T = tH tL"
                 "| bundle S > T : - -",
                 {"canconnect S T -> 100", "close 0 -> ok", "canconnect S T -> 104",
                  "connect S T -> 0x8004200b"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two sources as the ends are refused in either order and by all three calls. One source as an end
// is fine: r1 reaches c2 although r2 is a source too, because nothing joins r2 to that route.
TEST(SwitchTopologyTest, SourcesConflict) {
    TestGraph g(std::string(kMatrix) + "| sources r1 c1 r2");
    EXPECT_EQ(run(g, "connect r1 c1"), "0x8004200b");
    EXPECT_EQ(run(g, "canconnect c1 r1"), "104");
    EXPECT_EQ(run(g, "setpath r1 b1 c1"), "0x8004200b");
    EXPECT_EQ(run(g, "connect r1 c2"), "ok");
}

TEST(SwitchTopologyTest, ErrorsCarryTheirTexts) {
    TestGraph g(kMatrix);
    // An empty image is enough, as without a path between the channels there are no coils to
    // release.
    std::vector<CoilStateBits> work;
    try {
        g.topology.Disconnect(g.ch("r1"), g.ch("c1"), work);
        FAIL() << "no error";
    } catch (const InternalException& e) {
        EXPECT_EQ(e.code, errorCode(0x80042008));
        EXPECT_EQ(e.message, "No explicit path exists between the channels.");
    }
    EXPECT_EQ(g.errors.formatMessage(errorCode(0x8004440D)),
              "Duplicate exclude list name. Another exclude list entry is identified by the specified name.");
    EXPECT_EQ(g.errors.formatMessage(errorCode(0x80042013)),
              "The path contains a leg with two channels that cannot be directly connected.");
}

// Connect succeeds exactly when CanConnect answers 100, and otherwise fails with the code of the
// same rule; checked over every pair of channels of a matrix with a path, a source pair and an
// exclude list in place.
TEST(SwitchTopologyTest, ConnectAgreesWithCanConnect) {
    TestGraph g(std::string(kMatrix) + "| sources r3 c3");
    ASSERT_EQ(run(g, "connect r1 c1"), "ok");
    ASSERT_EQ(run(g, "exclude L r2 c2"), "ok");
    // Answer 102 is left out because it covers three codes: the same channel twice, an exclude
    // list, and no free route. The loop handles it in a branch of its own.
    const std::map<std::string, std::string> codeOf = {
        {"101", "0x8004200c"}, {"104", "0x8004200b"}, {"105", "0x80042009"}};
    const char* names[] = {"r1", "r2", "r3", "c1", "c2", "c3", "b1", "b2"};
    int connected = 0;
    for (const char* a : names)
        for (const char* b : names) {
            const std::string pair = std::string(a) + " " + b;
            // The question comes before the connect, so both judge the same state of the graph.
            const std::string answer = run(g, "canconnect " + pair);
            const std::string result = run(g, "connect " + pair);
            if (answer == "100") {
                EXPECT_EQ(result, "ok") << pair;
                // Releasing at once gives each later pair the same starting state, with only r1 to
                // c1 in place. The coil check at the end confirms that nothing was left behind.
                EXPECT_EQ(run(g, "disconnect " + pair), "ok") << pair;
                ++connected;
            } else if (answer == "102") {
                EXPECT_TRUE(result == "0x80042015" || result == "0x8004440e" || result == "0x80042011")
                    << pair;
                EXPECT_EQ(result == "0x80042015", std::string(a) == b) << pair;
            } else {
                // An answer that is neither 100, 102 nor in the map makes at() throw, so a new
                // answer number cannot slip through.
                EXPECT_EQ(result, codeOf.at(answer)) << pair << " answered " << answer;
            }
        }
    // Guards against agreement by refusing everything. The 30 ordered pairs of different ends,
    // less r1 c1, r2 c2 and r3 c3 both ways, leave at most 24 that can connect.
    EXPECT_GT(connected, 10);
    EXPECT_EQ(run(g, "coils"), "0 8");
}

TEST(SwitchTopologyTest, DisconnectAllIsAllOrNothing) {
    TestGraph g(kMatrix);
    ASSERT_EQ(run(g, "connect r1 c1"), "ok");
    ASSERT_EQ(run(g, "connect r2 c2"), "ok");
    // Break the back-links of the second path, as a search through a never-in-use element could.
    path::BaseConnection* last = g.conn("C22");
    path::AbstractConnection* saved = last->endpointLink;
    last->endpointLink = nullptr;

    EXPECT_EQ(run(g, "disconnect r2 c2"), "0x80042011");
    // The path r1 to c1 is intact and could be released, but the broken one makes the whole call
    // fail. Every path must therefore be checked before the first is given up.
    EXPECT_EQ(run(g, "disconnectall"), "0x80042011");
    EXPECT_EQ(run(g, "getpath r1 c1"), "c1 b1 r1"); // not released either
    // The use mark and the path lookup are what show that the model released nothing. The coils
    // alone would not, because run() drops the working image whenever a call throws.
    EXPECT_TRUE(g.conn("R11")->IsInUse());
    EXPECT_EQ(run(g, "coils"), "0 3 8 11");

    // With the link back, the same call succeeds, which shows that the failed attempts left the
    // model fit for use.
    last->endpointLink = saved;
    EXPECT_EQ(run(g, "disconnectall"), "ok");
    EXPECT_EQ(run(g, "coils"), "none");
    EXPECT_TRUE(g.topology.explicitPaths.empty());
    EXPECT_FALSE(g.conn("R11")->IsInUse());
    EXPECT_FALSE(g.ch("b1")->IsInUse());
}

TEST(SwitchTopologyTest, ResetForgetsPathsAndDetachesExternalConnectionsInUse) {
    TestGraph g(kExternal);
    ASSERT_EQ(run(g, "external p q"), "ok");
    ASSERT_EQ(run(g, "connect x y"), "ok");
    ASSERT_EQ(run(g, "exclude L x y"), "ok");
    // The route from x to y runs over the wiring between p and q, so the reset has to remove a
    // connection that a path still holds.
    g.topology.Reset(); // the external connection is still marked in use here
    EXPECT_TRUE(g.topology.explicitPaths.empty());
    EXPECT_TRUE(g.topology.externalConnections.empty());
    EXPECT_TRUE(g.topology.excludeLists.empty());
    // Only relay P remains on p. The wiring must leave the channel's own list as well as
    // externalConnections, or a later search could still follow it.
    EXPECT_EQ(g.ch("p")->GetConnectionCount(), 1);
    EXPECT_TRUE(g.ch("p")->IsAvailable());
    EXPECT_FALSE(g.conn("P")->IsInUse());
    EXPECT_EQ(run(g, "connect x p"), "ok");

    // Runs while x to p is connected, so explicitPaths, whose keys point at channels, must be
    // emptied along with the channels.
    g.topology.Clear();
    EXPECT_TRUE(g.topology.baseChannels.empty());
    EXPECT_TRUE(g.topology.baseConnections.empty());
    EXPECT_TRUE(g.topology.explicitPaths.empty());
}

TEST(SwitchTopologyTest, ClearDeletesMultiWireGraphToo) {
    TestGraph g(kTwoWireMux);
    // Puts a path over the multi-wire channels in place first, so Clear has to take down
    // connections that are in use.
    ASSERT_EQ(run(g, "connect COM CH2"), "ok");
    g.topology.Clear();
    EXPECT_TRUE(g.topology.metaChannels.empty());
    EXPECT_TRUE(g.topology.metaConnections.empty());
}

TEST(SwitchTopologyTest, OwnerIdsWrapToOne) {
    // Starts one below the largest value, so the first call reaches the limit and the second would
    // overflow. It gives 1 instead, never 0 or a negative number, and counting goes on from there.
    std::atomic<std::int32_t> counter{std::numeric_limits<std::int32_t>::max() - 1};
    EXPECT_EQ(advanceOwnerId(counter), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(advanceOwnerId(counter), 1);
    EXPECT_EQ(advanceOwnerId(counter), 2);
    // A counter that is already negative also restarts at 1 instead of counting up through -4.
    std::atomic<std::int32_t> corrupt{-5};
    EXPECT_EQ(advanceOwnerId(corrupt), 1);
    // This counter is shared by the whole process, so its value depends on the tests run before.
    // Only its sign and the change from one call to the next can be checked.
    const std::int32_t a = nextPathOwnerId();
    EXPECT_GT(a, 0);
    EXPECT_NE(nextPathOwnerId(), a);
}

} // namespace
