/*
 * Runs the Tarlo client against emulated cards on loopback addresses to pin down how address texts
 * become nodes and connections. TarloNodes builds the input list, creates the client and keeps the
 * lists where records end up; the tests then look up a record by its node index. That index is the
 * address's position in the input, so it holds even when earlier addresses fail. Identify calls
 * prove which card a node really reaches.
 */
#include <gtest/gtest.h>

#include "link/tarlo/TarloEmulatorSupport.h"

namespace {

using emulator::TarloEmulator;

TEST(TarloClientEmulatorTest, AddressFormsAndTheirLimits) {
    TarloEmulator card("127.0.6.10");
    TarloEmulator otherPort("127.0.6.10", 7118);
    ASSERT_TRUE(card.start());
    ASSERT_TRUE(otherPort.start());
    card.setIdentify(4, 0, 1);
    otherPort.setIdentify(4, 0, 2);
    // The accepted forms are host, port, slot and host, slot, the latter using port 7117. Refused
    // are a missing slot, slot 256, slot -1 and a slot that is no number.
    TarloNodes nodes({"127.0.6.10 7118 4", "127.0.6.10 4", "127.0.6.10", "127.0.6.10 256", "127.0.6.10 -1",
                      "127.0.6.10 7117 x"});
    ASSERT_EQ(nodes.create(), 0);
    EXPECT_EQ(nodes.ok.size(), 2u);
    for (int bad : {2, 3, 4, 5})
        EXPECT_EQ(nodes.status(bad), TARLO_BAD_ADDRESS) << bad;
    std::int32_t status, classId;
    // Both emulators answer for slot 4, so the class tells them apart: 2 comes from port 7118, 1
    // from the default port.
    ASSERT_EQ(identifyNode(nodes.client, 0, status, classId), 2);
    EXPECT_EQ(classId, 2);
    ASSERT_EQ(identifyNode(nodes.client, 1, status, classId), 2);
    EXPECT_EQ(classId, 1);
}

TEST(TarloNodeTest, AddressesLongerThan127CharactersGetNoRecord) {
    TarloNodeList list;
    EXPECT_EQ(tarloNewNode(&list, std::string(128, 'h').c_str()), nullptr);
    EXPECT_EQ(tarloNewNode(&list, nullptr), nullptr);
    TarloNode* record = tarloNewNode(&list, std::string(127, 'h').c_str());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->nodeIndex, -1);
    TarloNodeList other;
    EXPECT_EQ(tarloMoveNode(record, &other), 0);
    // An empty list here also proves that the two refused calls above left nothing behind. The
    // move relinks the same record, so its pointer stays valid in the other list.
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(&other.front(), record);
    EXPECT_EQ(tarloMoveNode(nullptr, &other), TARLO_BAD_HANDLE);
}

TEST(TarloClientEmulatorTest, SameHostAndPortShareOneConnection) {
    TarloEmulator card("127.0.6.11");
    ASSERT_TRUE(card.start());
    {
        TarloNodes nodes({"127.0.6.11 3", "127.0.6.11 7117 5", "127.0.6.11 3"});
        ASSERT_EQ(nodes.create(), 0);
        EXPECT_EQ(nodes.client->connections.size(), 1u);
        // The third address repeats the first one's host and slot. It is put aside as a duplicate,
        // and its index is then refused for commands.
        EXPECT_EQ(nodes.status(2), TARLO_DUPLICATE);
        EXPECT_TRUE(nodes.inFailed(2));
        std::int32_t status, classId;
        EXPECT_EQ(identifyNode(nodes.client, 2, status, classId), TARLO_BAD_INDEX);
    }
    {
        TarloNodes nodes({"127.0.6.11 3", "127.0.6.11 5"});
        ASSERT_EQ(nodes.create(TARLO_FLAG_NO_SHARING), 0);
        EXPECT_EQ(nodes.client->connections.size(), 2u);
    }
}

TEST(TarloClientEmulatorTest, HostTextsThatDifferNeverShare) {
    TarloEmulator a("127.0.6.2");
    TarloEmulator b("127.0.6.21");
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    // The first host is a prefix of the second and the slots are equal, so a prefix comparison
    // would merge the connections.
    TarloNodes nodes({"127.0.6.2 1", "127.0.6.21 1"});
    ASSERT_EQ(nodes.create(), 0);
    EXPECT_EQ(nodes.client->connections.size(), 2u);
    EXPECT_EQ(nodes.ok.size(), 2u);
}

TEST(TarloClientEmulatorTest, FailedNodesDoNotFailTheClient) {
    TarloEmulator card("127.0.6.12");
    ASSERT_TRUE(card.start());
    card.setIdentify(1, 0, 1);
    // nothing listens on 127.0.6.13; 255.255.255.255 is no host; the empty address has no node
    TarloNodes nodes({"255.255.255.255 1", "127.0.6.13 1", "", "127.0.6.12 1"});
    ASSERT_EQ(nodes.create(), 0);
    EXPECT_EQ(nodes.status(0), TARLO_BAD_ADDRESS);
    EXPECT_EQ(nodes.status(1), TARLO_CONNECTION_REFUSED);
    // status() gives 1 for a record it can't find, so 0 here means the record of the empty address
    // sits in the ok list.
    EXPECT_EQ(nodes.status(2), 0);
    EXPECT_FALSE(nodes.inFailed(2));
    EXPECT_EQ(nodes.client->connections.size(), 1u);
    std::int32_t status, classId;
    EXPECT_EQ(identifyNode(nodes.client, 2, status, classId), TARLO_BAD_INDEX);
    EXPECT_EQ(identifyNode(nodes.client, 3, status, classId), 2);
    EXPECT_EQ(classId, 1);
}

TEST(TarloClientEmulatorTest, NoConnectFlagLeavesTheInputList) {
    TarloNodes nodes({"127.0.6.14 1", "127.0.6.14 2"});
    ASSERT_EQ(nodes.create(TARLO_FLAG_NO_CONNECT | TARLO_FLAG_SIMULATED), 0);
    EXPECT_EQ(nodes.input.size(), 2u);
    EXPECT_TRUE(nodes.client->connections.empty());
    int node = -1;
    std::int32_t status = 0;
    // Simulated calls succeed without a connection: the receive gives 0 items.
    EXPECT_EQ(tarloSendCommand(nodes.client, 0, kIdentify, ""), 0);
    EXPECT_EQ(tarloReceiveReply(nodes.client, &node, kIdentifyReply, "%4", &status), 0);
    // not simulated, a client without connections has nothing to read
    TarloNodes plain({"127.0.6.14 1"});
    ASSERT_EQ(plain.create(TARLO_FLAG_NO_CONNECT), 0);
    EXPECT_EQ(tarloReceiveReply(plain.client, &node, kIdentifyReply, "%4", &status), TARLO_NOTHING_TO_DO);
}

TEST(TarloClientEmulatorTest, RemovingTheLastNodeOfAConnectionClosesIt) {
    TarloEmulator card("127.0.6.15");
    ASSERT_TRUE(card.start());
    TarloNodes nodes({"127.0.6.15 1", "127.0.6.15 2"});
    ASSERT_EQ(nodes.create(), 0);
    EXPECT_EQ(tarloRemoveConnection(nodes.client, 0), 0);
    EXPECT_EQ(nodes.client->connections.size(), 1u);
    // Indices are not handed out again: node 0 stays gone, and node 1 keeps its number until its
    // own removal empties the connection.
    EXPECT_EQ(tarloRemoveConnection(nodes.client, 0), TARLO_BAD_INDEX);
    EXPECT_EQ(tarloRemoveConnection(nodes.client, 1), 0);
    EXPECT_TRUE(nodes.client->connections.empty());
    EXPECT_EQ(tarloRemoveConnection(nullptr, 1), TARLO_BAD_HANDLE);
}

} // namespace
