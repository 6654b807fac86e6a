// Links that meet a node whose endpoints are matched late, or only in one direction at first: a
// link opened after another in the same process, a handshake run again after a failed one, and a
// node that creates one of its endpoints a while after it started. Every such node must answer,
// however often it is tried, in about the time the node takes to be matched.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "dds/DDSClientManager.h"
#include "dds/DDSException.h"
#include "dds/DdsNodeProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kNode = "127.0.77.40";
const std::string kLate = "127.0.77.41";
const PathList kBoth{kNode, kLate};
const PathList kBothCards{kNode + "/card/slot1/", kLate + "/card/slot2/"};
constexpr int kRounds = 4;
// The endpoints the late node creates again in turn, and how long it goes without one.
const char* const kRenewed[] = {"message-writer", "configuration-reader"};
constexpr int kRenewMs = 700;

// Two nodes, each a process of its own answering as a node on another DDS library does: at once,
// whether or not its writer knows the asker's reader yet. The second one's endpoints come late.
class DDSLateMatchEmulatorTest : public ::testing::Test {
protected:
    // A new endpoint is matched here at once when its peer is known, but the node learns of it
    // only by discovery, which this side cannot see; the settle time before the match waits is
    // what gives it that time (a tenth of the protocol's here; the waits restore it).
    DDSLateMatchEmulatorTest() { DDSTimings::settleMs = 200; }
    void startNodes(std::vector<std::string> lateOptions = {}) {
        node = ddstest::startNode(kNode, {"slot1=mux.dcf"});
        late = ddstest::startNodes({{kLate, {"slot2=mux.dcf"}}}, std::move(lateOptions));
        node->command("fault eager");
        late->command("fault eager");
    }
    // The late node goes without one of its endpoints for a while, so that a link opened now
    // meets its other endpoints and the first node's at once, and this one only later.
    void renew(int round) {
        late->command("renew " + std::string(kRenewed[round % 2]) + " " + std::to_string(kRenewMs));
    }
    // The cards a link finds on both hosts, in listing mode; the hosts it could not read are
    // added, so that a failure says which.
    static PathList discovered(DDSClientManager& link) {
        link.addresses = kBoth;
        PathList unreached;
        PathList unreachedSlots;
        link.discoverCards(kBoth, PathList(kBoth.size()), unreached, unreachedSlots);
        PathList found = link.cardPaths;
        for (const std::string& host : unreached)
            found.push_back("unreached " + host);
        return found;
    }

    // A session closed and opened again gets a new link, whose new endpoints meet nodes that
    // still know the last one, or nodes already known to the process when another link is alive.
    void openLinksOneAfterAnother(bool besideAnother) {
        startNodes();
        std::unique_ptr<DDSClientManager> other;
        if (besideAnother)
            other = std::make_unique<DDSClientManager>(&core, ddstest::kLoopback, ddstest::testDomain());
        for (int round = 0; round < kRounds; ++round) {
            renew(round);
            DDSClientManager link(&core, ddstest::kLoopback, ddstest::testDomain());
            EXPECT_EQ(discovered(link), kBothCards)
                << "round " << round << ", " << kRenewed[round % 2] << " late";
        }
    }

    ddstest::ShortWaits waits;
    FakeLinkCore core;
    std::unique_ptr<emulator::DdsEmulatorProcess> node;
    std::unique_ptr<emulator::DdsEmulatorProcess> late;
};

TEST_F(DDSLateMatchEmulatorTest, LinksOpenedOneAfterAnotherEachFindBothNodes) {
    openLinksOneAfterAnother(false);
}

TEST_F(DDSLateMatchEmulatorTest, LinksOpenedBesideAnotherEachFindBothNodes) {
    openLinksOneAfterAnother(true);
}

// A handshake that failed leaves the nodes' endpoints known to the participant: the next one's
// new endpoints match them at once on this side, the renewed one only later.
TEST_F(DDSLateMatchEmulatorTest, AHandshakeAfterAFailedOneFindsBothNodes) {
    startNodes();
    for (int round = 0; round < kRounds; ++round) {
        DDSClientManager link(&core, ddstest::kLoopback, ddstest::testDomain());
        node->command("fault handshake REPLY_FAILURE");
        EXPECT_THROW(link.resetNodes(kBoth), DDSException) << "round " << round;
        node->command("fault none");
        node->command("fault eager");
        renew(round);
        EXPECT_EQ(discovered(link), kBothCards)
            << "round " << round << ", " << kRenewed[round % 2] << " late";
    }
}

// A node slow to create its reply writer or its configuration reader is asked again once it is
// matched, and answers in about the time it takes, not after the time-outs.
TEST_F(DDSLateMatchEmulatorTest, ANodeWhoseEndpointComesLateAnswersOnceMatched) {
    for (const char* endpoint : kRenewed) {
        SCOPED_TRACE(endpoint);
        DDSTimings::handshakeReplyMs = 4000;
        DDSTimings::requestTimeoutMs = 12000;
        constexpr auto kDelay = std::chrono::milliseconds(1500);
        startNodes({"--" + std::string(endpoint) + "-after", std::to_string(kDelay.count())});
        const auto begin = Clock::now();
        DDSClientManager link(&core, ddstest::kLoopback, ddstest::testDomain());
        EXPECT_EQ(discovered(link), kBothCards);
        EXPECT_EQ(link.nodes(), std::deque<std::string>(kBoth.begin(), kBoth.end()));
        EXPECT_LT(Clock::now() - begin, kDelay + std::chrono::seconds(2));
    }
}

} // namespace
