#include <gtest/gtest.h>

#include <functional>

#include <curl/curl.h>

#include "link/device/FakeClientManager.h"
#include "link/device/ResourceString.h"
#include "link/errors/InternalException.h"
#include "link/http/TransferExceptions.h"

namespace {

// A device link whose discovery is scripted: it records what connect hands it and answers with
// whatever the test puts in.
class ScriptedLink : public FakeClientManager {
public:
    void discoverCards(const PathList& h, const PathList& s, PathList&, PathList&) override {
        discoveredHosts = h;
        discoveredSlots = s;
        if (onDiscover) onDiscover(*this);
    }

    PathList discoveredHosts;
    PathList discoveredSlots;
    std::function<void(ScriptedLink&)> onDiscover;
};

class ConnectTest : public ::testing::Test {
protected:
    ConnectTest() { link.core = &core; }

    // The code and text connect raised, or {0, ""} when it returned.
    InternalException connectError(const std::deque<std::string>& resources) {
        try {
            link.connect(resources);
        } catch (const InternalException& e) {
            return e;
        }
        return {0, ""};
    }

    FakeLinkCore core;
    ScriptedLink link;
};

struct ConnectFailure {
    std::deque<std::string> slotLists;
    std::deque<std::string> resources;
    std::uint32_t code;
    std::string text;
};

class ConnectFailureTest : public ConnectTest, public ::testing::WithParamInterface<ConnectFailure> {};

TEST_P(ConnectFailureTest, RaisesTheDriverError) {
    core.slotLists = GetParam().slotLists;
    const InternalException e = connectError(GetParam().resources);
    EXPECT_EQ(e.code, errorCode(GetParam().code));
    EXPECT_EQ(e.message, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Resources, ConnectFailureTest,
    ::testing::Values(
        ConnectFailure{{}, {"TCPIP0::127.0.0.1::instx::INSTR"}, 0x80047060, "Unknown resource."},
        ConnectFailure{{}, {"127.0.0.1::inst99999999999"}, 0x80047060, "Unknown resource."},
        ConnectFailure{{},
                       {"nosuchhost.invalid"},
                       0x80044000,
                       "An internal error has occurred: hostname unreachable.\r\nnosuchhost.invalid: name "
                       "resolution failed"},
        ConnectFailure{{"1,2"},
                       {"127.0.0.1", "127.0.0.2"},
                       0x80044000,
                       "An internal error has occurred: Slot/client lists were not the same length."},
        ConnectFailure{{"1,2"},
                       {"127.0.0.1::SLOT3"},
                       0x80044000,
                       "An internal error has occurred: Cannot mix new-style and old-style slots string."},
        // Discovery finds nothing and nothing is left for Tarlo.
        ConnectFailure{{}, {"127.0.0.1"}, 0x80044051, "No modules initialized."}));

TEST_F(ConnectTest, SlotListsGoToTheResourcesWithoutSlotsInTurn) {
    core.slotLists = {"1,2", "5"};
    EXPECT_EQ(connectError(
                  {"TCPIP0::127.0.0.1::INSTR", "TCPIP0::127.0.0.2::inst4::INSTR", "TCPIP0::127.0.0.3::INSTR"})
                  .code,
              errorCode(0x80044051));
    EXPECT_EQ(link.discoveredHosts, (PathList{"127.0.0.1", "127.0.0.2", "127.0.0.3"}));
    EXPECT_EQ(link.discoveredSlots, (PathList{"1,2", "4", "5"}));
}

TEST_F(ConnectTest, FillsGroupsAndRecordsOfTheDiscoveredCards) {
    link.onDiscover = [](ScriptedLink& l) {
        for (const char* name : {"slot1_3", "slot1_4"}) {
            const std::string path = std::string("127.0.0.1/card/") + name + "/";
            l.cardPaths.push_back(path);
            l.objectCards[path] = name;
        }
    };
    // One host by address and by name, with slots of its own each.
    ASSERT_EQ(connectError({"127.0.0.1::slot1_3,1_4", "localhost::slot1_5"}).code, 0);

    EXPECT_EQ(link.discoveredHosts, (PathList{"127.0.0.1", "127.0.0.1"}));
    EXPECT_EQ(link.discoveredSlots, (PathList{"slot1_3,1_4", "slot1_5"}));
    EXPECT_EQ(link.addresses, (PathList{"127.0.0.1"}));
    EXPECT_TRUE(link.hosts.empty());
    EXPECT_EQ(link.getTarloClient(), nullptr);
    ASSERT_EQ(link.groups.size(), 2u);
    EXPECT_EQ(link.allCardsGroup, 0);
    EXPECT_EQ(link.groups[0], (PathList{"127.0.0.1/card/slot1_3/", "127.0.0.1/card/slot1_4/"}));
    EXPECT_EQ(link.commonGroup, 1);
    EXPECT_EQ(link.groups[1], (PathList{"127.0.0.1/card/slot1_3/common/", "127.0.0.1/card/slot1_4/common/"}));
    EXPECT_EQ(link.cardTable.at("127.0.0.1/card/slot1_4/").slotNumber, 104);
    EXPECT_EQ(link.cardTable.at("127.0.0.1/card/slot1_4/").cardIndex, 1);
    EXPECT_EQ(link.cardsBySlot.at(103), "127.0.0.1/card/slot1_3/");
}

// An "::inst" part names one card: a list after it is refused with the resource name as the
// program wrote it, before any name is resolved or any host asked, however the resource name
// separates its strings.
TEST_F(ConnectTest, ACardListAfterInstIsRefusedBeforeAnyHostIsAsked) {
    bool discovered = false;
    link.onDiscover = [&](ScriptedLink&) { discovered = true; };
    for (const char* name : {"TCPIP0::127.0.0.1:18081::inst2,2::INSTR", "TCPIP0::127.0.0.1::inst2,3::INSTR",
                             "cards.invalid | 127.0.0.1::inst2,3"}) {
        SCOPED_TRACE(name);
        core.resourceName = name;
        const InternalException e = connectError(splitResourceList(name));
        EXPECT_EQ(e.code, errorCode(0x80047060));
        EXPECT_EQ(e.message, std::string("Unknown resource.\r\n") + name);
    }
    EXPECT_FALSE(discovered);
}

// A name the resolver does not know fails the open, but the other hosts are asked first, so that
// the text names each host that gave no card and its cause, in the order of the resource name.
TEST_F(ConnectTest, AnUnknownNameIsNamedWithEveryOtherHostThatGaveNoCard) {
    link.onDiscover = [](ScriptedLink& l) {
        for (const std::string& host : l.discoveredHosts)
            if (host != "127.0.0.2")
                l.unreachedHosts.record(host, jboe::BadTransfer("refused", CURLE_COULDNT_CONNECT));
    };
    const std::pair<std::deque<std::string>, std::string> cases[] = {
        {{"127.0.0.1", "cards.invalid"},
         "127.0.0.1: connection refused; cards.invalid: name resolution failed"},
        {{"cards.invalid", "127.0.0.1:81"},
         "cards.invalid: name resolution failed; 127.0.0.1:81: connection refused"},
        // a host that gave its cards has nothing to say
        {{"127.0.0.2", "cards.invalid"}, "cards.invalid: name resolution failed"},
        {{"cards.invalid", "cards.invalid"}, "cards.invalid: name resolution failed"},
    };
    for (const auto& [resources, elaboration] : cases) {
        SCOPED_TRACE(elaboration);
        const InternalException e = connectError(resources);
        EXPECT_EQ(e.code, errorCode(0x80044000));
        EXPECT_EQ(e.message, "An internal error has occurred: hostname unreachable.\r\n" + elaboration);
    }
}

// Before any host is asked: resource strings that reach one card are refused with the resource name
// after the text, as the program wrote it when the core keeps it, else as the link was given it.
TEST_F(ConnectTest, ACardReachedTwiceIsRefusedBeforeDiscovery) {
    bool discovered = false;
    link.onDiscover = [&](ScriptedLink&) { discovered = true; };
    const std::string name = "127.0.0.1::slot1_3,1_4 | 127.0.0.2|localhost::slot1_4";
    const std::pair<std::string, std::string> cases[] = {
        {name, name},
        {"", "127.0.0.1::slot1_3,1_4|127.0.0.2|localhost::slot1_4"},
    };
    for (const auto& [kept, quoted] : cases) {
        SCOPED_TRACE(kept);
        core.resourceName = kept;
        const InternalException e = connectError(splitResourceList(name));
        EXPECT_EQ(e.code, errorCode(0x80047060));
        EXPECT_EQ(e.message, "Unknown resource.\r\n" + quoted);
    }
    EXPECT_FALSE(discovered);
}

} // namespace
