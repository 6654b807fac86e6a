// Links that meet nodes the process already knows: a link opened after another in the same process,
// one opened beside another that stays, and a handshake run again after a failed one. Each must
// find both nodes every time.
#include <gtest/gtest.h>

#include <memory>

#include "dds/DDSClientManager.h"
#include "dds/DDSException.h"
#include "dds/DdsNodeProcess.h"

namespace {

const std::string kNode = "127.0.77.40";
const std::string kOther = "127.0.77.41";
const PathList kBoth{kNode, kOther};
const PathList kBothCards{kNode + "/card/slot1/", kOther + "/card/slot2/"};
constexpr int kRounds = 3;

// Two nodes, each a process of its own answering as a node on another DDS library does: at once,
// whether or not its writer knows the asker's reader yet.
class DDSReopenedLinkEmulatorTest : public ::testing::Test {
protected:
    // A new link's endpoints are matched here at once when their peers are known, but a node
    // learns of them only by discovery, which this side cannot see; the settle time before the
    // match waits is what gives it that time (the waits restore the protocol's).
    DDSReopenedLinkEmulatorTest() { DDSTimings::settleMs = ddstest::kSettleForSeveralNodesMs; }
    void startNodes() {
        node = ddstest::startNode(kNode, {"slot1=mux.dcf"});
        other = ddstest::startNode(kOther, {"slot2=mux.dcf"});
        node->command("fault eager");
        other->command("fault eager");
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
        std::unique_ptr<DDSClientManager> alive;
        if (besideAnother)
            alive = std::make_unique<DDSClientManager>(&core, ddstest::kLoopback, ddstest::testDomain());
        for (int round = 0; round < kRounds; ++round) {
            DDSClientManager link(&core, ddstest::kLoopback, ddstest::testDomain());
            EXPECT_EQ(discovered(link), kBothCards) << "round " << round;
        }
    }

    ddstest::ShortWaits waits;
    FakeLinkCore core;
    std::unique_ptr<emulator::DdsEmulatorProcess> node;
    std::unique_ptr<emulator::DdsEmulatorProcess> other;
};

TEST_F(DDSReopenedLinkEmulatorTest, LinksOpenedOneAfterAnotherEachFindBothNodes) {
    openLinksOneAfterAnother(false);
}

TEST_F(DDSReopenedLinkEmulatorTest, LinksOpenedBesideAnotherEachFindBothNodes) {
    openLinksOneAfterAnother(true);
}

// A handshake that failed leaves the nodes' endpoints known to the participant: the next one's
// new endpoints match them at once on this side.
TEST_F(DDSReopenedLinkEmulatorTest, AHandshakeAfterAFailedOneFindsBothNodes) {
    startNodes();
    for (int round = 0; round < kRounds; ++round) {
        DDSClientManager link(&core, ddstest::kLoopback, ddstest::testDomain());
        node->command("fault handshake REPLY_FAILURE");
        EXPECT_THROW(link.resetNodes(kBoth), DDSException) << "round " << round;
        node->command("fault none");
        node->command("fault eager");
        EXPECT_EQ(discovered(link), kBothCards) << "round " << round;
    }
}

} // namespace
