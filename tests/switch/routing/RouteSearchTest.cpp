/*
 * Searches small relay graphs described as text for a path between two channels, then applies the
 * path and checks what it leaves behind. The order is find, apply, then inspect: findRoute yields
 * the last connection, and applyRoute sets or clears the coils and owner marks along the way from
 * there. A stored path is later walked again through links kept in the connections themselves, so
 * later searches must not disturb them.
 */
#include <gtest/gtest.h>

#include "switch/routing/RouteSearch.h"
#include "switch/routing/TestGraph.h"

namespace {

using routing_test::TestGraph;

TEST(RouteSearchTest, OneConnectionRoute) {
    TestGraph g("ends a b | relay K1: a > b@3");
    path::AbstractConnection* last = path::findRoute(g.ch("a"), g.ch("b"), 41);
    ASSERT_EQ(last, g.conn("K1"));
    // applyRoute returns the first connection of the route, which is also the last one here
    // because the route has a single hop.
    EXPECT_EQ(path::applyRoute(g.image, last, g.ch("a"), g.ch("b"), 41, true), last);
    // K1 was declared at coil 3, so making it sets 0x8.
    EXPECT_EQ(g.image[0].words.at(0), 0x8u);
    EXPECT_EQ(g.conn("K1")->inUseOwner, 41);
    EXPECT_EQ(g.ch("a")->GetInUseOwner(), 41);
    EXPECT_EQ(g.ch("b")->GetInUseOwner(), 41);

    ExplicitPath made({g.ch("a"), g.ch("b")});
    made.firstConnection = made.lastConnection = last;
    made.ownerId = 41;
    EXPECT_TRUE(path::isRouteIntact(made));
    std::vector<path::AbstractChannel*> out;
    ASSERT_TRUE(path::collectRouteChannels(out, made));
    // The channels come out from the destination back to the source.
    EXPECT_EQ(TestGraph::names(out), "b a");

    EXPECT_EQ(path::applyRoute(g.image, last, g.ch("a"), g.ch("b"), 41, false), last);
    EXPECT_EQ(g.image[0].words.at(0), 0x0u);
    EXPECT_EQ(g.ch("a")->GetInUseOwner(), 0);
}

TEST(RouteSearchTest, NoRouteAndMissingEnds) {
    // K1 ends at m and K2 starts at n, and nothing joins the two, so c cannot be reached from a.
    TestGraph g("ends a b c | relay K1: a > m@0 | relay K2: n > c@1");
    EXPECT_EQ(path::findRoute(g.ch("a"), g.ch("c"), 1), nullptr);
    EXPECT_EQ(path::findRoute(nullptr, g.ch("c"), 1), nullptr);
    EXPECT_EQ(path::findRoute(g.ch("a"), nullptr, 1), nullptr);
    // A leg needs two ends, so a single channel gives null just as a missing end does.
    EXPECT_EQ(path::validateLegs({g.ch("a")}, 1), nullptr);
    EXPECT_EQ(path::validateLegs({g.ch("a"), nullptr}, 1), nullptr);
}

// The route's own connections keep the links the search left, so a stored path survives later
// searches that run around it.
TEST(RouteSearchTest, LaterSearchesLeaveAMadeRouteIntact) {
    TestGraph g("ends r1 r2 c1 c2 | relay R1: r1 > b@0 | relay C1: c1 > b@1 | relay R2: r2 > b2@2 | "
                "relay C2: c2 > b2@3 | relay X: b > b2@4");
    ExplicitPath made({g.ch("r1"), g.ch("c1")});
    made.ownerId = 5;
    made.lastConnection = path::findRoute(g.ch("r1"), g.ch("c1"), 5);
    made.firstConnection = path::applyRoute(g.image, made.lastConnection, g.ch("r1"), g.ch("c1"), 5, true);
    ASSERT_NE(made.firstConnection, nullptr);
    EXPECT_EQ(path::findRoute(g.ch("r2"), g.ch("c1"), 6), nullptr); // b is held by path 5
    // This search runs through b2, which X joins to the held channel b, so it passes right beside
    // the stored path.
    ASSERT_NE(path::findRoute(g.ch("r2"), g.ch("c2"), 6), nullptr);
    EXPECT_TRUE(path::isRouteIntact(made));
    std::vector<path::AbstractChannel*> out;
    ASSERT_TRUE(path::collectRouteChannels(out, made));
    EXPECT_EQ(TestGraph::names(out), "c1 b r1");
}

TEST(RouteSearchTest, RemoveDummyConnectionOnlyWhenFree) {
    TestGraph g("ends a b | relay K1: a > x@0");
    // The test owns the connection; the channels get a plain pointer, which removal must take out
    // of both before destroying the object.
    auto external = std::make_unique<path::DummyConnection>(g.ch("a"), g.ch("b"));
    for (auto* end : {g.ch("a"), g.ch("b")}) {
        end->AddConnection(external.get());
        end->CommitConnections(false);
        end->SetAvailable(false);
    }
    // An owned connection refuses removal and nothing changes: the pointer stays set, a still
    // lists K1 and the external one, and b stays unavailable.
    external->inUseOwner = 3;
    EXPECT_FALSE(path::removeDummyConnection(external));
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(g.ch("a")->GetConnectionCount(), 2);
    EXPECT_FALSE(g.ch("b")->IsAvailable());

    external->inUseOwner = 0;
    // Removal takes the owning pointer by reference and empties it, and also makes both ends
    // available again.
    EXPECT_TRUE(path::removeDummyConnection(external));
    EXPECT_EQ(external, nullptr);
    EXPECT_EQ(g.ch("a")->GetConnectionCount(), 1);
    EXPECT_EQ(g.ch("b")->GetConnectionCount(), 0);
    EXPECT_TRUE(g.ch("a")->IsAvailable());
    EXPECT_TRUE(g.ch("b")->IsAvailable());
}

TEST(RouteSearchTest, GenerationsSkipTheClearedMark) {
    std::atomic<std::uint32_t> generation{0xFFFFFFFEu};
    // 0xFFFFFFFE steps to 0xFFFFFFFF, which reads as -1 when signed. The next step would wrap to 0
    // and goes on to 1 instead.
    EXPECT_EQ(path::advanceGeneration(generation), -1);
    EXPECT_EQ(path::advanceGeneration(generation), 1); // 0 would match every cleared mark
    EXPECT_EQ(path::advanceGeneration(generation), 2);
    const std::int32_t g = path::nextSearchGeneration();
    EXPECT_NE(path::nextSearchGeneration(), g);
}

} // namespace
