/*
 * Drives card discovery and its handshake against emulated nodes that run in a process of their
 * own. The link first shakes hands with the addressed nodes, then reads the cards of those that
 * answered and records their paths, classes and names. Hosts it could not serve fully come back in
 * the unreached lists along with their slot texts. Tests steer the process by text commands, which
 * must go out before the discovery they are meant to affect, and count its handshake lines to see
 * how often the link asked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dds/DDSClientManager.h"
#include "dds/DDSException.h"
#include "dds/DdsNodeProcess.h"
#include "link/errors/InternalException.h"

namespace {

const std::string kNode = "127.0.77.20";
const std::string kOther = "127.0.77.21";
const std::string kNobody = "127.0.77.22"; // no participant answers for it

class DDSDiscoveryEmulatorTest : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& cards) {
        node = ddstest::startNode(kNode, cards);
        link.addresses = {kNode};
    }
    void discover(const std::string& slotText) {
        // One test discovers twice, so the lists are emptied to show the latest run alone.
        unreachedHosts.clear();
        unreachedSlots.clear();
        link.discoverCards({kNode}, {slotText}, unreachedHosts, unreachedSlots);
    }
    std::size_t handshakes() { return node->lines("handshake").size(); }

    ddstest::ShortWaits waits{300};
    FakeLinkCore core;
    DDSClientManager link{&core, ddstest::kLoopback, ddstest::testDomain()};
    std::unique_ptr<emulator::DdsEmulatorProcess> node;
    PathList unreachedHosts;
    PathList unreachedSlots;
};

TEST_F(DDSDiscoveryEmulatorTest, AListingGivesItsSlotAndInstrumentCardsInCardOrder) {
    // The cards are given out of order, yet inst0 is expected before slot3. The platform card is
    // recorded nowhere, while slot3 gets a name entry but no path or class, since its class is not
    // one the link takes up.
    start({"slot3=:M:common", "platform", "inst0=mux.dcf"});
    discover("");
    EXPECT_EQ(link.nodes(), std::deque<std::string>{kNode});
    EXPECT_EQ(link.cardPaths, PathList{kNode + "/card/inst0/"}) << "a card of other classes is left out";
    EXPECT_EQ(link.cardClasses, (std::map<std::string, std::string>{{kNode + "/card/inst0/", "switch"}}));
    EXPECT_EQ(link.objectCards, (std::map<std::string, std::string>{{kNode + "/card/inst0/", "inst0"},
                                                                    {kNode + "/card/slot3/", "slot3"}}));
    EXPECT_TRUE(unreachedHosts.empty());
    EXPECT_FALSE(node->lines("request R ").empty());
    bool classesRead = false;
    for (const std::string& line : node->lines("request R "))
        classesRead |= line.find(" " + kNode + "/card/inst0 " + kNode + "/card/slot3") != std::string::npos;
    EXPECT_TRUE(classesRead) << "the class lists are read at the listed paths, in card order";
}

TEST_F(DDSDiscoveryEmulatorTest, NamedCardsFoundBeforeAMissingOneStayRecorded) {
    start({"slot1=mux.dcf", "slot2=mux.dcf"});
    // Items are taken in the order of the text: slot1 is recorded, slot9 is missing and ends the
    // walk, and slot2 is not looked up although the node has it.
    discover("slot1,slot9,slot2");
    EXPECT_EQ(unreachedHosts, PathList{kNode});
    EXPECT_EQ(unreachedSlots, PathList{"slot1,slot9,slot2"}) << "the host goes on with its whole slot text";
    EXPECT_EQ(link.cardPaths, PathList{kNode + "/card/slot1/"});
    EXPECT_EQ(link.objectCards.count(kNode + "/card/slot2/"), 0u)
        << "items after the missing one are skipped";
}

TEST_F(DDSDiscoveryEmulatorTest, TheHandshakeRunsOncePerLinkAndListsANodeOnce) {
    start({"slot1=mux.dcf"});
    node->command("fault handshake-twice");
    discover("");
    // A reset forgets the addresses, so they are set again, but not the finished handshake: the
    // second discovery finds its node without another one.
    link.reset();
    link.addresses = {kNode};
    discover("slot1");
    EXPECT_EQ(handshakes(), 1u);
    EXPECT_TRUE(link.resetDone());
    EXPECT_EQ(link.nodes(), std::deque<std::string>{kNode});
    EXPECT_EQ(link.cardPaths, PathList{kNode + "/card/slot1/"});
}

TEST_F(DDSDiscoveryEmulatorTest, AFailedHandshakeLeavesNothingBehindAndRunsAgain) {
    start({"slot1=mux.dcf"});
    node->command("fault handshake REPLY_FAILURE");
    try {
        link.resetNodes({kNode});
        FAIL() << "the failure was not raised";
    } catch (const DDSException& e) {
        EXPECT_EQ(std::string(e.what()), "DDS Setup on " + kNode + " failed");
    }
    // A failed handshake must not count as done, or the next call would skip it. The failed run
    // and the good one make up the two handshakes expected at the end.
    EXPECT_FALSE(link.resetDone());
    node->command("fault none");
    link.resetNodes({kNode}); // creates the handshake's topics again on the same participant
    EXPECT_TRUE(link.resetDone());
    EXPECT_EQ(link.nodes(), std::deque<std::string>{kNode});
    EXPECT_EQ(handshakes(), 2u);
}

// One participant answers for both names through one reader and one writer, so matches never
// count two nodes; each node's reply is what shows it is there.
TEST_F(DDSDiscoveryEmulatorTest, TwoNodeNamesOnOneParticipantAreBothFoundAtTheFirstMatch) {
    // The one participant brings just one match, so a link that held out for a match per node
    // would hang here instead of finishing.
    ddstest::EndlessMatchWaits endless;
    node = ddstest::startNodes({{kNode, {"slot1=mux.dcf"}}, {kOther, {"slot2=mux.dcf"}}});
    link.addresses = {kNode, kOther};
    // Slot texts go with hosts by position, and an empty text asks for the node's own listing.
    link.discoverCards({kNode, kOther}, {"", ""}, unreachedHosts, unreachedSlots);
    EXPECT_EQ(link.nodes(), (std::deque<std::string>{kNode, kOther}));
    EXPECT_EQ(link.cardPaths, (PathList{kNode + "/card/slot1/", kOther + "/card/slot2/"}));
    EXPECT_TRUE(unreachedHosts.empty());
    EXPECT_EQ(handshakes(), 2u);
}

// A node's command goes out once: a node whose reply writer comes only after it read the command
// is not asked again when the link meets that writer, and is left out as a silent node is.
TEST_F(DDSDiscoveryEmulatorTest, ANodeMatchedOnlyAfterItsCommandIsNotAskedAgain) {
    DDSTimings::subscriptionMatchMs = 100; // the node has no writer to be waited for
    // The reply wait is long enough for the new writer to appear while the link is still
    // listening, which is when a second command could go out.
    DDSTimings::handshakeReplyMs = 2000;
    node = ddstest::startNodes({{kNode, {"slot1=mux.dcf"}}}, {"--message-writer-after", "600000"});
    {
        // The thread joins at the end of this block, so the node has been given its writer before
        // the checks run.
        std::jthread writerComes([this] {
            // The handshake line shows that the node has read the command; only then may the
            // writer come, or the order under test would be lost.
            if (!node->firstLine("handshake", std::chrono::seconds(10)).empty())
                node->command("renew message-writer 0");
        });
        link.resetNodes({kNode});
    }
    EXPECT_TRUE(link.resetDone()) << "a node that does not answer is no error";
    EXPECT_TRUE(link.nodes().empty());
    EXPECT_EQ(handshakes(), 1u) << "the command was written again";
}

TEST_F(DDSDiscoveryEmulatorTest, AnAddressWithoutAParticipantCostsOnlyItsOwnHandshakeWait) {
    ddstest::EndlessMatchWaits endless;
    start({"slot1=mux.dcf"});
    link.addresses = {kNode, kNobody};
    // The host that answers is still recorded in full, and the other one is handed back instead of
    // raising an error.
    link.discoverCards({kNode, kNobody}, {"", ""}, unreachedHosts, unreachedSlots);
    EXPECT_EQ(link.nodes(), std::deque<std::string>{kNode});
    EXPECT_EQ(link.cardPaths, PathList{kNode + "/card/slot1/"});
    EXPECT_EQ(unreachedHosts, PathList{kNobody}) << "it goes on to the Tarlo client";
}

TEST_F(DDSDiscoveryEmulatorTest, SilentAndUnnamableNodesAreNotListed) {
    start({"slot1=mux.dcf"});
    node->command("fault silent");
    const auto begin = std::chrono::steady_clock::now();
    link.resetNodes({kNode});
    // The bound is the 300 given to the fixture's waits: a silent node is given its full time to
    // reply.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(300));
    EXPECT_TRUE(link.resetDone()) << "a silent node is no error";
    EXPECT_TRUE(link.nodes().empty());

    // The first link has finished its handshake and would not send another, so the name check
    // needs a new one.
    DDSClientManager other(&core, ddstest::kLoopback, ddstest::testDomain());
    try {
        // The name has 17 characters, one more than the bound.
        other.resetNodes({"a-node-name-of-17"});
        FAIL() << "an over-long node name was sent";
    } catch (const DDSException& e) {
        EXPECT_NE(std::string(e.what()).find("bound of 16"), std::string::npos) << e.what();
    }
    // The refused name leaves the link usable, and an empty node list completes the handshake with
    // nobody listed.
    other.resetNodes({});
    EXPECT_TRUE(other.resetDone());
    EXPECT_TRUE(other.nodes().empty());
}

} // namespace
