/*
 * Runs the Tarlo side of a device link against emulated cards on 127.0.7.N addresses, and against
 * no card at all when the link simulates. A test scripts which class each slot reports, makes one
 * call on the link and then compares the card paths, the node numbers or the requests the emulator
 * logged. Probing and identifying work through a temporary client, while the set-up leaves a
 * session client that later sends use. Errors are caught and handed back as values, so that their
 * code and text can be compared.
 */
#include <gtest/gtest.h>

#include <limits>

#include "emulator/TarloEmulator.h"
#include "link/device/FakeClientManager.h"
#include "link/device/TarloCardSupport.h"
#include "link/errors/InternalException.h"
#include "link/tarlo/TarloClient.h"
#include "link/tarlo/TarloMessage.h"

namespace {

using emulator::TarloEmulator;

// The request code of an identify; its reply is awaited under the complement, ~kIdentify.
constexpr std::uint32_t kIdentify = 0x7FFF0003;

class TarloAccessTest : public ::testing::Test {
protected:
    TarloAccessTest() { link.core = &core; }

    // The code and text the call raised, or {0, ""} when it returned.
    template <typename Call> InternalException errorOf(Call call) {
        // An exception of another type is not caught here and fails the test by itself.
        try {
            call();
        } catch (const InternalException& e) {
            return e;
        }
        return {0, ""};
    }

    // Keeps the log's order and its repeats, so a slot asked twice shows up twice.
    std::vector<int> identifiedSlots(const TarloEmulator& card) {
        std::vector<int> slots;
        for (const auto& request : card.log())
            if (request.code == kIdentify) slots.push_back(request.slot);
        return slots;
    }

    struct NodeRow {
        std::string path;
        int node;
        int hostNode;
    };
    // Each card path with its own node and its host's node, as recorded by the set-up.
    void expectNodes(const std::vector<NodeRow>& rows) {
        // The count is compared first because the loop alone would not notice a node recorded for
        // a path outside the rows. A path that is absent makes at() throw, which fails the test
        // too.
        EXPECT_EQ(link.tarloNodes.size(), rows.size());
        for (const NodeRow& row : rows) {
            EXPECT_EQ(link.tarloNodes.at(row.path), row.node) << row.path;
            EXPECT_EQ(link.hostNodes.at(row.path), row.hostNode) << row.path;
        }
    }

    // Declared before the link, which holds a pointer to it, so that it is destroyed after the
    // link.
    FakeLinkCore core;
    FakeClientManager link;
};

TEST_F(TarloAccessTest, EmulatorProbeKeepsSwitchCardsAndStopsAtTheEndMark) {
    TarloEmulator card("127.0.7.1");
    ASSERT_TRUE(card.start());
    // The arguments are slot, identify status and class. Slot 3 is kept, slot 4 is passed over
    // without ending the probe, and the failure at slot 5 keeps the probe from slot 6, so the
    // result is "3" alone.
    card.setIdentify(3, 0, 1);
    card.setIdentify(4, 0, 2);  // a card of another class
    card.setIdentify(5, -1, 1); // a card that fails identify ends the probe
    card.setIdentify(6, 0, 1);
    EXPECT_EQ(link.findTarloSlots("127.0.7.1", {"switch", "1"}), (PathList{"3"}));
    EXPECT_EQ(link.getTarloClient(), nullptr);

    // Slot 5 now answers with class 0, which is skipped, so the probe goes on and keeps slot 6.
    // Class -2 at slot 7 is the end mark, and slot 8 is left out although its class matches.
    card.setIdentify(5, 0, 0);
    card.setIdentify(7, 0, -2);
    card.setIdentify(8, 0, 1);
    EXPECT_EQ(link.findTarloSlots("127.0.7.1", {"switch", "+1"}), (PathList{"3", "6"}));

    // A class list without a number cannot match a card: the call raises instead of returning an
    // empty list.
    EXPECT_EQ(errorOf([&] { link.findTarloSlots("127.0.7.1", {"switch"}); }).code, errorCode(0x80044051));
    EXPECT_EQ(link.getTarloClient(), nullptr);
}

TEST_F(TarloAccessTest, EmulatorListedSlotsAreIdentifiedAndRecorded) {
    const auto second = startTarloCard("127.0.7.3", {{3, 1}, {5, 1}});
    const auto first = startTarloCard("127.0.7.2", {{9, 1}});

    // Hosts are served in the order of their texts, not of the resource strings.
    link.initTarloClient({"127.0.7.3", "127.0.7.2"}, {"3,5", ""});

    // Listed slots are asked once each and nothing else on that host is probed.
    EXPECT_EQ(identifiedSlots(*second), (std::vector<int>{3, 5}));
    EXPECT_EQ(link.cardPaths, (PathList{"127.0.7.2/9/", "127.0.7.3/3/", "127.0.7.3/5/"}));
    EXPECT_EQ(link.tarloCards.at("127.0.7.3/5/"), "5");
    expectNodes({{"127.0.7.2/9/", 0, 1}, {"127.0.7.3/3/", 2, 4}, {"127.0.7.3/5/", 3, 4}});

    // The session's client reaches each card at its recorded node.
    TarloClient* client = link.getTarloClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->flags, TARLO_FLAG_SKIP_UNMATCHED);
    // The set-up has already sent identifies to this host; without clearing them the last check on
    // the log would see slots 3, 5 and 5.
    second->clearLog();
    int node = link.tarloNodes.at("127.0.7.3/5/");
    // The preset differs from the class expected, so a 1 can only have come from the reply.
    std::int32_t status = -7, classId = -7;
    ASSERT_EQ(tarloSendCommand(client, node, kIdentify, ""), 0);
    ASSERT_EQ(tarloReceiveReply(client, &node, ~kIdentify, "%4 %4", &status, &classId), 2);
    EXPECT_EQ(classId, 1);
    EXPECT_EQ(identifiedSlots(*second), (std::vector<int>{5}));
    link.closeTarloClient();
    EXPECT_EQ(link.getTarloClient(), nullptr);
}

TEST_F(TarloAccessTest, EmulatorListedSlotWithoutSwitchCardIsRefused) {
    const auto card = startTarloCard("127.0.7.4", {{3, 1}, {6, 2}});
    // One bad slot refuses the whole list, even after a good one: slot 4 holds no scripted card,
    // and slot 6 answers but with class 2.
    for (const PathList& slots : {PathList{"3", "4"}, PathList{"6"}, PathList{"3", "300"}}) {
        const InternalException refused =
            errorOf([&] { link.identifyTarloModules("127.0.7.4", slots, core.GetDriverClassNames()); });
        EXPECT_EQ(refused.code, errorCode(0x80044054)) << slots.back();
        EXPECT_EQ(refused.message, "The specified module does not exist at the specified slot.");
    }
    // With no slot listed there is none to blame, so the code is the one for no modules.
    EXPECT_EQ(errorOf([&] { link.identifyTarloModules("127.0.7.4", {}, {"1"}); }).code,
              errorCode(0x80044051));
}

TEST_F(TarloAccessTest, EmulatorHostWithoutTarloHasNoModules) {
    // Nothing listens on this address: every node fails to connect and the probe finds nothing.
    const InternalException e = errorOf([&] { link.initTarloClient({"127.0.7.5"}, {""}); });
    EXPECT_EQ(e.code, errorCode(0x80044051));
    EXPECT_EQ(e.message, "No modules initialized.");
    // A failed set-up leaves no card path behind.
    EXPECT_TRUE(link.cardPaths.empty());
}

TEST_F(TarloAccessTest, EmulatorTimeOutRoundTrip) {
    EXPECT_EQ(link.getTarloTimeout(), 0);
    link.setTarloTimeoutMs(2500); // no client: nothing happens
    EXPECT_EQ(link.getTarloTimeoutMs(), 0);

    // Simulation gives the link a client without any card to connect to.
    core.slotLists = {"3"};
    link.simulate = true;
    link.initTarloClient({}, {});
    ASSERT_NE(link.getTarloClient(), nullptr);
    EXPECT_EQ(link.getTarloTimeout(), 25000);
    link.setTarloTimeoutMs(2500);
    // 2500 ms is split into 2 whole seconds and 500 ms, held as 500000000 ns.
    EXPECT_EQ(link.getTarloClient()->budget.seconds, 2);
    EXPECT_EQ(link.getTarloClient()->budget.nanoseconds, 500000000);
    EXPECT_EQ(link.getTarloTimeout(), 2500);
    // Zero and negative values bring back the default of 25000 ms rather than an endless or
    // immediate time-out.
    for (std::int64_t unset : {0, -1, -2500}) {
        link.setTarloTimeout(unset);
        EXPECT_EQ(link.getTarloTimeoutMs(), 25000) << unset;
    }
    // The widening comes before the multiplication, which would overflow in 32 bits. This is
    // 2147483647 whole seconds and still reads back exactly; 2^42 ms is about 4398046511 seconds,
    // more than 32 signed bits hold, and is refused.
    link.setTarloTimeout(std::int64_t{std::numeric_limits<std::int32_t>::max()} * 1000);
    EXPECT_EQ(link.getTarloTimeout(), std::int64_t{std::numeric_limits<std::int32_t>::max()} * 1000);
    const InternalException e = errorOf([&] { link.setTarloTimeout(std::int64_t{1} << 42); });
    EXPECT_EQ(e.code, errorCode(0x80044000));
    EXPECT_EQ(e.message, "An internal error has occurred: Failed to set Tarlo timeout.");
}

TEST_F(TarloAccessTest, SimulatedNodesComeFromTheSlotListsAndSendNothing) {
    // Each list becomes a host of its own, named SIM and its position, with nodes numbered as for
    // real hosts.
    core.slotLists = {"103", "1,2"};
    link.simulate = true;
    link.initTarloClient({"127.0.7.6"}, {"9"}); // hosts are ignored when simulating

    EXPECT_EQ(link.cardPaths, (PathList{"SIM0/103/", "SIM1/1/", "SIM1/2/"}));
    expectNodes({{"SIM0/103/", 0, 1}, {"SIM1/1/", 2, 4}, {"SIM1/2/", 3, 4}});
    TarloClient* client = link.getTarloClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->flags, 0x31);
    EXPECT_TRUE(client->connections.empty());
    int node = 0;
    std::int32_t status = 5;
    EXPECT_EQ(tarloSendCommand(client, node, kIdentify, ""), 0);
    // A live card's reply returned 2 for two fields; here the result is 0, so a caller has to
    // preset what it reads.
    EXPECT_EQ(tarloReceiveReply(client, &node, ~kIdentify, "%4", &status), 0);
    EXPECT_EQ(status, 5) << "a simulated reply leaves the variables as preset";
}

TEST_F(TarloAccessTest, AHostNamedTwiceKeepsTheCardsOfBothSlotTexts) {
    const auto card = startTarloCard("127.0.7.7", {{2, 1}, {4, 1}});
    // Both entries share one host text, so the second slot text has to join the first and not
    // replace it.
    link.initTarloClient({"127.0.7.7", "127.0.7.7"}, {"2", "4"});
    EXPECT_EQ(link.cardPaths, (PathList{"127.0.7.7/2/", "127.0.7.7/4/"}));
}

TEST_F(TarloAccessTest, AClientLeftByAFailedIdentifyIsClosedByTheNextOne) {
    const auto card = startTarloCard("127.0.7.8", {{2, 1}});
    EXPECT_EQ(errorOf([&] { link.identifyTarloModules("127.0.7.8", {"5"}, {"1"}); }).code,
              errorCode(0x80044054));
    EXPECT_NE(link.getTarloClient(), nullptr) << "the temporary client stays until it is closed";
    // Slot 2 is present, so this call succeeds; it closes the leftover client before its own and
    // leaves none open.
    link.identifyTarloModules("127.0.7.8", {"2"}, {"1"});
    EXPECT_EQ(link.getTarloClient(), nullptr);
    // The sanitizer build reports the first client if it was dropped instead of closed.
}

} // namespace
