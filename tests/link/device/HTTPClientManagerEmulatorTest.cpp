/*
 * Runs the HTTP link against an in-process emulator with two cards. The fixture registers both
 * card paths as one address group; each test then reads or writes through the link and checks the
 * returned values, the values stored on the emulated cards or the emulator's request log. Together
 * the tests fix the order of values in a result list, what remains in a target after a failed
 * read, what a reset clears, and how time-outs for single calls relate to the link's own limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "emulator/HttpEmulator.h"
#include "link/device/HTTPClientManager.h"

namespace {

class HTTPClientManagerEmulatorTest : public ::testing::Test {
protected:
    // The cards are added before their paths are taken, and p comes before q in the group. That
    // order decides which value belongs to which card in the tests below. This first registration
    // gets index 0.
    HTTPClientManagerEmulatorTest() {
        server.addCard("slot1_2");
        server.addCard("slot1_3");
        p = server.cardPath("slot1_2");
        q = server.cardPath("slot1_3");
        group = link.registerAddressGroup({p, q});
    }

    // Lists the request targets for one HTTP method in logged order, so a test can tell which
    // cards were contacted and not just what came back.
    std::vector<std::string> targets(const std::string& method) const {
        std::vector<std::string> seen;
        for (const auto& r : server.requests())
            if (r.method == method) seen.push_back(r.target);
        return seen;
    }

    // Declared before the link, so it is destroyed after it and the link never outlives the server
    // it talks to.
    emulator::HttpEmulator server;
    HTTPClientManager link;
    std::string p;
    std::string q;
    std::int32_t group = -1;
};

TEST_F(HTTPClientManagerEmulatorTest, AddressGroupIndexOutOfRange) {
    // With the fixture's group this makes two, so the valid indexes are 0 and 1, and both 3 and -1
    // fall outside.
    link.registerAddressGroup({p});
    EXPECT_EQ(link.getAddressGroup(0), (PathList{p, q}));
    for (const std::int32_t index : {3, -1}) {
        try {
            link.getAddressGroup(index);
            ADD_FAILURE() << index;
        } catch (const jboe::BadTransfer& e) {
            // The exception carries the rejected index itself as its code, where a failed request
            // carries the HTTP status.
            EXPECT_EQ(e.codes(), std::set<int>{index});
            EXPECT_EQ(std::string(e.what()), "invalid address group (" + std::to_string(index) + ")");
        }
    }
}

TEST_F(HTTPClientManagerEmulatorTest, GroupKeysComeBackKeyMajor) {
    server.card("slot1_2").setValue("k1", 1);
    server.card("slot1_3").setValue("k1", 2);
    server.card("slot1_2").setValue("k2", 3);
    server.card("slot1_3").setValue("k2", 4);

    ObjectList results;
    link.getGroupKeys(group, {"k1", "k2"}, results);
    // The key is the outer loop and the card the inner one: k1 gives 1 from p and 2 from q, then
    // k2 gives 3 and 4. The list was passed in empty and grew to two keys times two cards.
    EXPECT_EQ(results, (ObjectList{1, 2, 3, 4}));

    ObjectList one;
    link.getGroupKey(group, "k2", one);
    EXPECT_EQ(one, (ObjectList{3, 4}));

    // A list that already has a size keeps it. Four places for two addresses make two neighbouring
    // places each, so p's 1 fills the first pair and q's 2 the second.
    ObjectList twice(4);
    link.getPathsKey({p, q}, "k1", twice);
    EXPECT_EQ(twice, (ObjectList{1, 1, 2, 2}));
}

TEST_F(HTTPClientManagerEmulatorTest, CardKeyReadsOnlyTheMatchingCard) {
    server.card("slot1_3").setValue("serial", "S-13");
    jboe::Object serial;
    link.getCardKey(group, "slot1_3", "serial", serial);
    EXPECT_EQ(serial, jboe::Object("S-13"));
    // A link that read the whole group and picked one value would return the same result; only the
    // log shows that the other card was left alone.
    EXPECT_EQ(targets("GET"), std::vector<std::string>{"/card/slot1_3/serial"});

    link.putCardKey(group, "slot1_2", "label", "x");
    EXPECT_EQ(server.card("slot1_2").value("label"), jboe::Object("x"));
    EXPECT_FALSE(server.card("slot1_3").value("label"));
}

// A run that raises still hands back what arrived: the card that answered keeps its value, the
// one that answered without content (204) or failed (404) leaves its target as it was.
struct FailedRead {
    // Becomes the last part of the generated test name, so it has to be unique in the list and
    // made of letters and digits.
    const char* name;
    int status;
    // Every entry gets the group and the base paths, and uses whichever its call needs.
    std::function<void(HTTPClientManager&, std::int32_t group, const PathList& bases, ObjectList&)> read;
};

// Combines the two-card fixture with the parameter, so the test body can use both link and
// GetParam().
class HTTPClientManagerFailedReadEmulatorTest : public HTTPClientManagerEmulatorTest,
                                                public ::testing::WithParamInterface<FailedRead> {};

TEST_P(HTTPClientManagerFailedReadEmulatorTest, KeepsTheValuesThatArrived) {
    server.card("slot1_2").setValue("k", 1);
    // Only q's address is scripted; p answers normally with 1, so each run is half successful.
    server.script("/card/slot1_3/k",
                  emulator::HttpScript::replying(GetParam().status, emulator::HttpBodyKind::none, ""));
    // Two distinct texts make an untouched place recognisable. Two places for two addresses also
    // mean one value per address.
    ObjectList results{"before p", "before q"};
    EXPECT_THROW(GetParam().read(link, group, {p, q}, results), jboe::BadTransfer);
    EXPECT_EQ(results, (ObjectList{1, "before q"}));
}

INSTANTIATE_TEST_SUITE_P(
    Reads, HTTPClientManagerFailedReadEmulatorTest,
    ::testing::ValuesIn(std::vector<FailedRead>{
        {"GroupKey204", 204, [](auto& l, auto g, auto&, auto& r) { l.getGroupKey(g, "k", r); }},
        {"GroupKey404", 404, [](auto& l, auto g, auto&, auto& r) { l.getGroupKey(g, "k", r); }},
        {"GroupKeys204", 204, [](auto& l, auto g, auto&, auto& r) { l.getGroupKeys(g, {"k"}, r); }},
        {"PathsKey404", 404, [](auto& l, auto, auto& b, auto& r) { l.getPathsKey(b, "k", r); }},
        {"Addresses204", 204,
         [](auto& l, auto, auto& b, auto& r) {
             // Whole addresses are built by plain appending, which works because a card path ends
             // in a slash.
             l.getAddresses({b[0] + "k", b[1] + "k"}, r);
         }},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HTTPClientManagerEmulatorTest, CardKeyAnsweredWithoutContentKeepsTheValue) {
    // Status 204 counts as success in HTTP but brings no value, so the link has to raise for the
    // caller to notice that nothing was read.
    server.script("/card/slot1_3/serial",
                  emulator::HttpScript::replying(204, emulator::HttpBodyKind::none, ""));
    jboe::Object serial("as it was");
    EXPECT_THROW(link.getCardKey(group, "slot1_3", "serial", serial), jboe::CheckTransfer);
    EXPECT_EQ(serial, jboe::Object("as it was"));
    server.card("slot1_2").setValue("serial", "S-12");
    // The same object is then overwritten by a read that succeeds.
    link.getCardKey(group, "slot1_2", "serial", serial);
    EXPECT_EQ(serial, jboe::Object("S-12"));
}

// The card name is looked up in the group first. When no path matches, both reading and writing
// raise EmptyTransfer before anything is sent, which the empty request log confirms.
TEST_F(HTTPClientManagerEmulatorTest, CardKeyOfNoCardFailsWithoutTraffic) {
    jboe::Object value;
    EXPECT_THROW(link.getCardKey(group, "slot9_9", "serial", value), jboe::EmptyTransfer);
    EXPECT_THROW(link.putCardKey(group, "slot9_9", "serial", 1), jboe::EmptyTransfer);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HTTPClientManagerEmulatorTest, ActionWritesTheUndefinedValueToEveryCard) {
    // A default-constructed Object is the undefined value, sent here as a body of the single byte
    // 0x7E.
    link.putGroupKeyAll(group, "reset", jboe::Object());
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    for (const auto& r : log) {
        EXPECT_EQ(r.method, "PUT");
        EXPECT_EQ(r.rawBody, "\x7E");
    }
    // Sorting keeps the comparison independent of the order in which the two writes reached the
    // server.
    std::vector<std::string> seen = targets("PUT");
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"/card/slot1_2/reset", "/card/slot1_3/reset"}));
}

TEST_F(HTTPClientManagerEmulatorTest, WritesPairValuesWithPaths) {
    // Values are laid out as in a group read: a takes 1 for p and 2 for q, then b takes 3 and 4.
    link.putGroupKeys(group, {"a", "b"}, {1, 2, 3, 4});
    EXPECT_EQ(server.card("slot1_2").value("a"), jboe::Object(1));
    EXPECT_EQ(server.card("slot1_3").value("a"), jboe::Object(2));
    EXPECT_EQ(server.card("slot1_2").value("b"), jboe::Object(3));
    EXPECT_EQ(server.card("slot1_3").value("b"), jboe::Object(4));

    link.putPathsKey({p, q}, "c", {5, 6});
    link.putPathsKeyAll({p, q}, "d", true);
    // One value for a group of two is written to both cards, so e is checked on each of them
    // below.
    link.putGroupKey(group, "e", {7});
    link.putGroupKeysAll(group, {"f"}, 8);
    link.putAddressesAll({p + "g"}, 9);
    link.putAddress(q + "h", {10});
    link.putValue(p + "i", "eleven");
    // Holds what slot1_2 should have. Key h is missing because it was written through q only.
    const std::pair<std::string, jboe::Object> expected[] = {
        {"c", 5}, {"d", true}, {"e", 7}, {"f", 8}, {"g", 9}, {"i", "eleven"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(server.card("slot1_2").value(key), value) << key;
    EXPECT_EQ(server.card("slot1_3").value("c"), jboe::Object(6));
    EXPECT_EQ(server.card("slot1_3").value("e"), jboe::Object(7));
    EXPECT_EQ(server.card("slot1_3").value("h"), jboe::Object(10));

    // Three addresses cannot be paired with two values, so the call raises.
    EXPECT_THROW(link.putAddresses({p + "x", q + "x", p + "y"}, {1, 2}), jboe::BadTransfer);
}

TEST_F(HTTPClientManagerEmulatorTest, SingleValuesAndTheirFailures) {
    server.card("slot1_2").setValue("switch/coil_states", 5);
    jboe::Object value;
    link.getValue(p + "switch/coil_states", value);
    EXPECT_EQ(value, jboe::Object(5));

    ObjectList results;
    // Addressing the card itself, without a key, yields one result that is a list.
    link.getAddress(q, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].size(), 2u); // the card's class listing

    try {
        link.getValue(p + "missing", value);
        FAIL() << "no exception";
    } catch (const jboe::BadTransfer& e) {
        EXPECT_EQ(e.codes(), std::set<int>{404});
    }
}

TEST_F(HTTPClientManagerEmulatorTest, ResetForgetsCardsGroupsAndCache) {
    // Every member is given a non-default value first, since a check after the reset would
    // otherwise pass without the reset doing anything.
    link.simulate = true;
    link.localAddress = "10.0.0.1";
    link.cardPaths = {p};
    link.objectCards[p] = "slot1_2";
    link.tarloCards["10.0.0.8/3/"] = "3";
    link.addresses = {server.host()};
    link.hosts = {"10.0.0.8"};
    // Fills cardTable and cardsBySlot, which are checked below; it has to run after the card lists
    // are set.
    link.buildCardRecords();
    link.setCaching(true);

    link.reset();
    EXPECT_TRUE(link.cardPaths.empty());
    EXPECT_TRUE(link.objectCards.empty());
    EXPECT_TRUE(link.tarloCards.empty());
    EXPECT_TRUE(link.cardTable.empty());
    EXPECT_TRUE(link.cardsBySlot.empty());
    EXPECT_TRUE(link.addresses.empty());
    EXPECT_TRUE(link.hosts.empty());
    // These two settings are meant to survive, unlike the discovered cards and hosts.
    EXPECT_TRUE(link.simulate);
    EXPECT_EQ(link.localAddress, "10.0.0.1");
    EXPECT_FALSE(link.client().caching());
    // Group 0 came from the fixture, so after a reset groups must be registered again before use.
    try {
        link.getAddressGroup(0);
        FAIL() << "no exception";
    } catch (const jboe::BadTransfer& e) {
        EXPECT_EQ(e.codes(), std::set<int>{0});
    }
}

} // namespace

namespace {

// A write the card answers late: the plain write gives up at the link's limit, the write that is
// given a longer time-out waits, and the limit is back afterwards.
TEST_F(HTTPClientManagerEmulatorTest, SlowAnswerFitsAWriteGivenItsOwnTimeOut) {
    link.client().setTransferTimeout(100);
    emulator::HttpScript late;
    // 400 ms lies between the link's limit of 100 and the 3000 granted to the second write, so
    // only the waiting differs between the two calls.
    late.delay = std::chrono::milliseconds(400);
    server.script("/card/slot1_2/switch/wait_for_complete", late);
    EXPECT_THROW(link.putValue(p + "switch/wait_for_complete", jboe::Object(1)), jboe::BadTransfer);
    EXPECT_NO_THROW(link.putValueWithin(p + "switch/wait_for_complete", jboe::Object(1), 3000));
    // The longer time applies to one call only; a limit left at 3000 would slow down every later
    // failure.
    EXPECT_EQ(link.client().transferTimeout(), 100);
    EXPECT_THROW(link.putValueWithin(p + "switch/wait_for_complete", jboe::Object(1), 50), jboe::BadTransfer)
        << "never shorter than a plain write";
}

// A read that must be answered soon: a card that answers late is given up on without a failure,
// within the shorter time, and the link's limit is back afterwards; a refusal still raises.
TEST_F(HTTPClientManagerEmulatorTest, ALateAnswerToAReadWithinAShortTimeIsNoAnswer) {
    server.card("slot1_2").setValue("switch/scan/scanning", jboe::Object(true));
    emulator::HttpScript late;
    late.delay = std::chrono::milliseconds(2000);
    server.script("/card/slot1_2/switch/scan/scanning", late);
    jboe::Object value("kept");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.getValueWithin(p + "switch/scan/scanning", value, 100));
    // The bound is well above the 100 ms allowed, to tolerate a slow machine, yet below the 2000
    // ms delay, so waiting for the answer would fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(link.client().transferTimeout(), jboe::Client::transferTimeoutMs);

    // Without the delay the card answers with the value stored at the start.
    server.clearScripts();
    EXPECT_TRUE(link.getValueWithin(p + "switch/scan/scanning", value, 3000));
    EXPECT_EQ(value, jboe::Object(true));
    EXPECT_THROW(link.getValueWithin(p + "switch/scan/none", value, 3000), jboe::BadTransfer)
        << "a card without the key";
}

} // namespace
