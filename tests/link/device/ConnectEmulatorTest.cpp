#include <gtest/gtest.h>

#include "emulator/HttpEmulator.h"
#include "emulator/TarloEmulator.h"
#include "link/device/FakeClientManager.h"
#include "link/device/HTTPClientManager.h"
#include "link/device/ResourceString.h"
#include "link/device/TarloCardSupport.h"
#include "link/errors/InternalException.h"
#include "link/tarlo/TarloClient.h"
#include "support/SilentListener.h"

namespace {

using emulator::HttpEmulator;

// A session's device link connected from a resource name, against cards on 127.0.7.N: object-
// protocol cards on an ephemeral HTTP port, Tarlo cards on 7117 (where port 80 refuses HTTP).
class ConnectEmulatorTest : public ::testing::Test {
protected:
    ConnectEmulatorTest() { link.core = &core; }

    void connect(const std::string& resourceName) { link.connect(splitResourceList(resourceName)); }
    // The code and text the connect raised, or {0, ""} when it returned.
    InternalException connectError(const std::string& resourceName) {
        try {
            connect(resourceName);
        } catch (const InternalException& e) {
            return e;
        }
        return {0, ""};
    }

    struct RecordRow {
        std::string path;
        std::int32_t slotNumber;
        std::int32_t cardIndex;
    };
    void expectRecords(const std::vector<RecordRow>& rows) {
        PathList paths;
        for (const RecordRow& row : rows) {
            paths.push_back(row.path);
            ASSERT_EQ(link.cardTable.count(row.path), 1u) << row.path;
            EXPECT_EQ(link.cardTable.at(row.path).slotNumber, row.slotNumber) << row.path;
            EXPECT_EQ(link.cardTable.at(row.path).cardIndex, row.cardIndex) << row.path;
            EXPECT_EQ(link.cardsBySlot.at(row.slotNumber), row.path);
        }
        EXPECT_EQ(link.cardPaths, paths);
    }
    PathList group(std::int32_t index) { return link.getAddressGroup(index); }

    FakeLinkCore core;
    HTTPClientManager link;
};

TEST_F(ConnectEmulatorTest, ObjectProtocolCardsOnly) {
    HttpEmulator server("127.0.7.40");
    server.addCard("slot1_2");
    server.addCard("slot1_3");
    connect("TCPIP0::" + server.host() + "::INSTR");

    expectRecords({{server.cardPath("slot1_2"), 102, 0}, {server.cardPath("slot1_3"), 103, 1}});
    EXPECT_EQ(group(link.allCardsGroup), (PathList{server.cardPath("slot1_2"), server.cardPath("slot1_3")}));
    EXPECT_EQ(group(link.commonGroup),
              (PathList{server.cardPath("slot1_2") + "common/", server.cardPath("slot1_3") + "common/"}));
    EXPECT_EQ(link.addresses, (PathList{server.host()}));
    EXPECT_TRUE(link.hosts.empty());
    EXPECT_TRUE(link.tarloCards.empty());
    EXPECT_EQ(link.getTarloClient(), nullptr);
}

TEST_F(ConnectEmulatorTest, TarloCardsWhenHttpIsRefused) {
    const auto card = startTarloCard("127.0.7.41", {{3, 1}, {5, 1}});
    connect("TCPIP0::127.0.7.41::INSTR");

    expectRecords({{"127.0.7.41/3/", 3, 0}, {"127.0.7.41/5/", 5, 1}});
    EXPECT_TRUE(group(link.allCardsGroup).empty());
    EXPECT_TRUE(group(link.commonGroup).empty()) << "Tarlo cards take no part in address groups";
    EXPECT_EQ(link.hosts, (PathList{"127.0.7.41"}));
    EXPECT_EQ(link.addresses, (PathList{"127.0.7.41"}));
    ASSERT_NE(link.getTarloClient(), nullptr);
    EXPECT_EQ(link.getTarloClient()->flags, TARLO_FLAG_SKIP_UNMATCHED);
    link.closeTarloClient();
}

TEST_F(ConnectEmulatorTest, ObjectProtocolAndTarloHostsTogether) {
    HttpEmulator server("127.0.7.42");
    server.addCard("slot1_2");
    const auto card = startTarloCard("127.0.7.43", {{4, 1}});
    connect(server.host() + " | TCPIP0::127.0.7.43::inst4::INSTR");

    // The Tarlo card sits on the session's second address, so on the mainframe after the HTTP
    // card's mainframe 1.
    expectRecords({{server.cardPath("slot1_2"), 102, 0}, {"127.0.7.43/4/", 204, 1}});
    EXPECT_EQ(group(link.allCardsGroup), (PathList{server.cardPath("slot1_2")}));
    EXPECT_EQ(group(link.commonGroup), (PathList{server.cardPath("slot1_2") + "common/"}));
    EXPECT_EQ(link.addresses, (PathList{server.host(), "127.0.7.43"}));
    EXPECT_EQ(link.hosts, (PathList{"127.0.7.43"}));
    EXPECT_EQ(link.tarloNodes.at("127.0.7.43/4/"), 0);
    EXPECT_EQ(link.hostNodes.at("127.0.7.43/4/"), 1);
    link.closeTarloClient();
}

TEST_F(ConnectEmulatorTest, SimulatedSessionFromTheResourceSlots) {
    link.simulate = true;
    connect("sim::slot1_3");

    EXPECT_EQ(core.slotLists, (std::deque<std::string>{"103"}));
    expectRecords({{"SIM0/103/", 103, 0}});
    EXPECT_EQ(link.addresses, (PathList{"SIM0"}));
    EXPECT_EQ(link.hosts, (PathList{"SIM0"}));
    ASSERT_NE(link.getTarloClient(), nullptr);
    EXPECT_EQ(link.getTarloClient()->flags, 0x31);
    EXPECT_TRUE(link.getTarloClient()->connections.empty());
    link.closeTarloClient();
}

TEST_F(ConnectEmulatorTest, NothingAnswersOnEitherProtocol) {
    try {
        connect("127.0.7.44");
        FAIL() << "connected to nothing";
    } catch (const InternalException& e) {
        EXPECT_EQ(e.code, errorCode(0x80044051));
        EXPECT_EQ(e.message, "No modules initialized.\r\n127.0.7.44: connection refused")
            << "the host asked and why it gave no card, after the text";
    }
    EXPECT_TRUE(link.cardPaths.empty());
    EXPECT_EQ(link.getTarloClient(), nullptr);
}

// A port written with leading zeros is the port itself: a card of a second part on it is numbered
// as the same mainframe's, as the check for a card reached twice reads the two.
TEST_F(ConnectEmulatorTest, APortWithALeadingZeroNumbersItsCardOnTheSameMainframe) {
    HttpEmulator server("127.0.7.60");
    server.addCard("slot0_1");
    server.addCard("slot0_2");
    const std::string port = std::to_string(server.port());
    const std::string spellings[] = {port, "0" + port, "00" + port};
    for (const std::string& second : spellings) {
        SCOPED_TRACE(second);
        link.reset();
        connect("TCPIP0::127.0.7.60:" + port + "::inst1::INSTR|TCPIP0::127.0.7.60:" + second +
                "::inst2::INSTR");
        const std::string secondCard = "127.0.7.60:" + second + "/card/slot0_2/";
        expectRecords({{server.cardPath("slot0_1"), 1, 0}, {secondCard, 2, 1}});
        EXPECT_EQ(link.addresses, (PathList{server.host()})) << "one mainframe";
    }
}

// An open that gives no card names the hosts that gave none, each with what its own protocol met:
// a host that takes Tarlo's connection and never answers timed out, though its HTTP port refused; a
// host that gave its cards, before or after the silent one, is not named.
TEST_F(ConnectEmulatorTest, ASilentTarloHostIsNamedWithItsTimeOutAndNoOtherHost) {
    link.identifyTimeoutMs = 300;
    const auto good = startTarloCard("127.0.7.61", {{3, 1}});
    support::SilentListener silent("127.0.7.62", 7117);
    ASSERT_TRUE(silent.listening());
    const auto laterGood = startTarloCard("127.0.7.63", {{3, 1}});
    const std::string noModules = "No modules initialized.\r\n";
    const std::string noModuleAtSlot = "The specified module does not exist at the specified slot.\r\n";
    struct Row {
        std::string resource;
        std::uint32_t code;
        std::string text;
    };
    const Row rows[] = {
        {"127.0.7.61|127.0.7.62", 0x80044051, noModules + "127.0.7.62: time-out"},
        {"127.0.7.63|127.0.7.62", 0x80044051, noModules + "127.0.7.62: time-out"},
        {"127.0.7.61::inst3|127.0.7.62::inst3", 0x80044054, noModuleAtSlot + "127.0.7.62: time-out"},
        // Nothing listens on 127.0.7.58: refused on both protocols. The open fails there, but asks
        // the other host first.
        {"127.0.7.58|127.0.7.62", 0x80044051,
         noModules + "127.0.7.58: connection refused; 127.0.7.62: time-out"},
        // The code is that of the host named first that gave no card, whatever order the hosts are
        // asked in.
        {"127.0.7.58|127.0.7.62::inst3", 0x80044051,
         noModules + "127.0.7.58: connection refused; 127.0.7.62: time-out"},
        {"127.0.7.62::inst3|127.0.7.58", 0x80044054,
         noModuleAtSlot + "127.0.7.62: time-out; 127.0.7.58: connection refused"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.resource);
        link.reset();
        const InternalException e = connectError(row.resource);
        EXPECT_EQ(e.code, errorCode(row.code));
        EXPECT_EQ(e.message, row.text);
    }
}

// A card that lists itself in its host's listing and then answers nothing fails the open with the
// transfer's failure, and the text names the card and why.
TEST_F(ConnectEmulatorTest, AnHttpCardSilentAfterTheListingIsNamedWithItsCause) {
    link.discoveryTimeoutMs = 300;
    HttpEmulator server("127.0.7.65");
    server.addCard("slot1_2");
    server.addCard("slot1_3");
    emulator::HttpScript silent;
    silent.delay = std::chrono::seconds(3);
    server.script("/card/slot1_3/", silent);
    // beside a name the resolver does not know, the silent card still fails the open with its cause
    for (const std::string& resource :
         {"TCPIP0::" + server.host() + "::INSTR", "TCPIP0::cards.invalid::INSTR|" + server.host()}) {
        const InternalException e = connectError(resource);
        EXPECT_EQ(e.code, errorCode(0x80044001)) << resource;
        EXPECT_EQ(e.message, "A network error has occurred: error during transfer (28).\r\n" + server.host() +
                                 "/card/slot1_3: time-out")
            << resource;
    }
}

// A host whose cards' names read one slot number ("slot1_2" and "slot01_02") would leave one of
// them out of every name a program writes: the open is refused, as a name that reaches a card
// twice is, and quotes the resource name.
TEST_F(ConnectEmulatorTest, CardsThatReadOneNumberRefuseTheOpen) {
    HttpEmulator server("127.0.7.46");
    server.addCard("slot1_2");
    server.addCard("slot01_02");
    const std::string resource = "TCPIP0::" + server.host() + "::INSTR";
    const InternalException e = connectError(resource);
    EXPECT_EQ(e.code, errorCode(0x80047060));
    EXPECT_EQ(e.message, "Unknown resource.\r\n" + resource);
}

} // namespace
