/*
 * Checks the bookkeeping a device link does once its cards are known, with no host contacted. A
 * card is entered by hand in two places: the path list, whose order sets the order of groups and
 * the card indices, and one of two maps, which tells an object-protocol card from a Tarlo card.
 * From these the link builds address groups, finds the card a longer path belongs to and numbers
 * the cards. The last tests turn resource strings into the slot lists kept by the core.
 */
#include <gtest/gtest.h>

#include "link/device/FakeClientManager.h"

namespace {

class ClientManagerTest : public ::testing::Test {
protected:
    // Both entries are needed: the list gives the card its place, the map its name and protocol.
    void addObjectCard(const std::string& path, const std::string& name) {
        link.cardPaths.push_back(path);
        link.objectCards[path] = name;
    }
    // The value is the bare slot text, such as "3", not a name of the form "slot1_2".
    void addTarloCard(const std::string& path, const std::string& slotText) {
        link.cardPaths.push_back(path);
        link.tarloCards[path] = slotText;
    }

    FakeClientManager link;
};

TEST_F(ClientManagerTest, StartsEmptyWithoutGroups) {
    EXPECT_TRUE(link.cardPaths.empty());
    EXPECT_TRUE(link.objectCards.empty());
    EXPECT_TRUE(link.localAddress.empty());
    EXPECT_EQ(link.getTarloClient(), nullptr);
    EXPECT_EQ(link.getTarloTimeout(), 0);
    // An index of 0 is a real group, so -1 stands for none.
    EXPECT_EQ(link.allCardsGroup, -1);
    EXPECT_EQ(link.commonGroup, -1);
}

TEST_F(ClientManagerTest, AddressGroupsLeaveTarloCardsOut) {
    addObjectCard("10.0.0.7/card/slot1_2/", "slot1_2");
    // Placed between the two object cards to show that leaving it out does not disturb their
    // order.
    addTarloCard("10.0.0.8/3/", "3");
    addObjectCard("10.0.0.7/card/slot1_3/", "slot1_3");

    // The result is the index of the new group, counted from 0 across both ways of creating one.
    EXPECT_EQ(link.createAddressGroup("switch/"), 0);
    EXPECT_EQ(link.createAddressGroup("common/"), 1);
    EXPECT_EQ(link.groups[1], (PathList{"10.0.0.7/card/slot1_2/common/", "10.0.0.7/card/slot1_3/common/"}));
    // The Tarlo path is dropped even when the caller names it, and the group keeps just the object
    // card.
    EXPECT_EQ(link.createAddressGroupFor({"10.0.0.8/3/", "10.0.0.7/card/slot1_3/"}, "self_test/"), 2);
    EXPECT_EQ(link.groups[2], (PathList{"10.0.0.7/card/slot1_3/self_test/"}));
}

TEST_F(ClientManagerTest, GroupPathsAreCollapsedAfterJoining) {
    // Joined, this is "h//card/x//a". The second double slash arises only from the join, so
    // collapsing the parts beforehand would leave it in.
    link.createAddressGroupFor({"h//card/x/"}, "/a");
    EXPECT_EQ(link.groups[0], (PathList{"h/card/x/a"}));
}

TEST_F(ClientManagerTest, FindsTheCardAPathBelongsTo) {
    addObjectCard("10.0.0.7/card/slot1_2/", "slot1_2");
    addObjectCard("10.0.0.7/card/slot1_3/", "slot1_3");
    addObjectCard("110.0.0.7/card/slot1_3/", "slot1_3");

    EXPECT_EQ(link.findCardPath("10.0.0.7/card/slot1_3/switch/coil_states"), "10.0.0.7/card/slot1_3/");
    EXPECT_EQ(link.findCardPath("110.0.0.7/card/slot1_3/switch/coil_states"), "110.0.0.7/card/slot1_3/");
    // A path under no known card gives an empty string, not an error.
    EXPECT_EQ(link.findCardPath("10.0.0.7/card/slot1_4/switch/coil_states"), "");
    EXPECT_EQ(link.findCardPath(""), "");
}

TEST_F(ClientManagerTest, AddressesAndHostsAreDistinct) {
    link.addAddress("10.0.0.7");
    link.addAddress("10.0.0.7");
    link.addAddress("10.0.0.8:81");
    // An address keeps its port, since two ports of one host can be two servers.
    EXPECT_EQ(link.addresses, (PathList{"10.0.0.7", "10.0.0.8:81"}));

    link.addHost("10.0.0.7");
    link.addHost("10.0.0.7");
    link.addHost("10.0.0.8:81/3/");
    link.addHost("10.0.0.8");
    EXPECT_EQ(link.hosts, (PathList{"10.0.0.7", "10.0.0.8"}));
}

struct RecordCase {
    // Becomes the test's name, so two rows must still differ once punctuation is replaced.
    const char* what;
    // The order matters: the position of an address decides which mainframe numbers its cards get.
    PathList addresses;
    // card path, name, Tarlo card?
    std::vector<std::tuple<std::string, std::string, bool>> cards;
    // One pair for each card, in the order of the cards above.
    std::vector<std::pair<std::int32_t, std::int32_t>> slotNumbersAndIndices;
};

class CardRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(CardRecordTest, SlotNumbers) {
    const RecordCase& c = GetParam();
    FakeClientManager link;
    link.addresses = c.addresses;
    for (const auto& [path, name, tarlo] : c.cards) {
        link.cardPaths.push_back(path);
        (tarlo ? link.tarloCards : link.objectCards)[path] = name;
    }
    link.buildCardRecords();
    // Stops the test here if a row is incomplete, because the loop indexes both lists with one
    // counter.
    ASSERT_EQ(c.cards.size(), c.slotNumbersAndIndices.size());
    for (std::size_t i = 0; i < c.cards.size(); ++i) {
        const std::string& path = std::get<0>(c.cards[i]);
        const CardRecord& record = link.cardTable.at(path);
        EXPECT_EQ(record.path, path);
        EXPECT_EQ(record.slotNumber, c.slotNumbersAndIndices[i].first) << path;
        EXPECT_EQ(record.cardIndex, c.slotNumbersAndIndices[i].second) << path;
        // The number is made of its two parts, as in 205 = 2 * 100 + 5; without a mainframe it is
        // the slot alone.
        EXPECT_EQ(record.slotNumber, record.mainframe * 100 + record.slot);
    }
}

// A name gives mainframe and slot, so slot1_3 reads 103, while inst names count from zero and
// inst2 reads 3. Cards of a later address are raised past those of the earlier ones, all by the
// same step: after 201 on the first address, slot1_1 and slot2_1 on the second become 301 and 401,
// and Tarlo slot 4 on the third becomes 504. The index follows the card list instead, so a Tarlo
// card on the first address can have number 1 and index 1.
INSTANTIATE_TEST_SUITE_P(
    ClientManager, CardRecordTest,
    ::testing::Values(
        RecordCase{"inst names count from one",
                   {"10.0.0.7"},
                   {{"10.0.0.7/card/inst0/", "inst0", false}, {"10.0.0.7/card/inst1/", "inst1", false}},
                   {{1, 0}, {2, 1}}},
        RecordCase{"slot pairs and inst on the first address",
                   {"10.0.0.7"},
                   {{"10.0.0.7/card/slot1_3/", "slot1_3", false}, {"10.0.0.7/card/inst2/", "inst2", false}},
                   {{103, 0}, {3, 1}}},
        RecordCase{"Tarlo slot text on the second address",
                   {"10.0.0.7", "10.0.0.8"},
                   {{"10.0.0.7/card/slot1_2/", "slot1_2", false}, {"10.0.0.8/5/", "5", true}},
                   {{102, 0}, {205, 1}}},
        RecordCase{"a Tarlo mainframe after an HTTP one is numbered on from it",
                   {"10.0.0.7", "10.0.0.8"},
                   {{"10.0.0.7/card/slot1_1/", "slot1_1", false},
                    {"10.0.0.7/card/slot1_2/", "slot1_2", false},
                    {"10.0.0.8/1/", "1", true},
                    {"10.0.0.8/2/", "2", true}},
                   {{101, 0}, {102, 1}, {201, 2}, {202, 3}}},
        RecordCase{"one HTTP card and one Tarlo card named by inst",
                   {"10.0.0.7", "10.0.0.8"},
                   {{"10.0.0.7/card/slot1_1/", "slot1_1", false}, {"10.0.0.8/1/", "1", true}},
                   {{101, 0}, {201, 1}}},
        RecordCase{"a Tarlo mainframe before an HTTP one keeps its place",
                   {"10.0.0.8", "10.0.0.7"},
                   {{"10.0.0.7/card/slot1_1/", "slot1_1", false}, {"10.0.0.8/1/", "1", true}},
                   {{201, 0}, {1, 1}}},
        RecordCase{"every card of a later mainframe moves by one step",
                   {"10.0.0.7", "10.0.0.8", "10.0.0.9"},
                   {{"10.0.0.7/card/slot2_1/", "slot2_1", false},
                    {"10.0.0.8/card/slot1_1/", "slot1_1", false},
                    {"10.0.0.8/card/slot2_1/", "slot2_1", false},
                    {"10.0.0.9/4/", "4", true}},
                   {{201, 0}, {301, 1}, {401, 2}, {504, 3}}},
        RecordCase{
            "slot without a mainframe", {"10.0.0.7"}, {{"10.0.0.7/card/slot4/", "slot4", false}}, {{4, 0}}},
        RecordCase{
            "a later address takes the next mainframe number",
            {"10.0.0.7", "10.0.0.8"},
            {{"10.0.0.7/card/slot1_2/", "slot1_2", false}, {"10.0.0.8/card/slot0_2/", "slot0_2", false}},
            {{102, 0}, {202, 1}}},
        RecordCase{"addresses match whole, not as part of a longer one",
                   {"10.0.0.71", "10.0.0.7"},
                   {{"10.0.0.7/card/slot1_2/", "slot1_2", false}},
                   {{202, 0}}},
        RecordCase{"cards without a slot are numbered past the last address",
                   {"10.0.0.7"},
                   {{"10.0.0.7/card/unknown/", "", false}, {"10.0.0.9/card/x/", "card", false}},
                   {{101, 0}, {102, 1}}}),
    [](const auto& info) {
        std::string name = info.param.what;
        // Test names may hold only letters, digits and underscores. The cast keeps a negative char
        // away from isalnum, for which it is undefined.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(ClientManagerTest, FirstRecordOfASlotNumberStays) {
    link.addresses = {"10.0.0.7"};
    addObjectCard("10.0.0.7/card/slot1_2/", "slot1_2");
    // Leading zeros do not count, so this name also reads mainframe 1, slot 2.
    addObjectCard("10.0.0.7/card/slot01_02/", "slot01_02");
    link.buildCardRecords();
    // The lookup by number holds one path per number and keeps the first, while the table by path
    // still has a record for both cards.
    EXPECT_EQ(link.cardsBySlot.size(), 1u);
    EXPECT_EQ(link.cardsBySlot.at(102), "10.0.0.7/card/slot1_2/");
    EXPECT_EQ(link.cardTable.at("10.0.0.7/card/slot01_02/").slotNumber, 102);
    // The index operator adds an empty record for an unknown path, where at() would throw; its
    // number is 0.
    EXPECT_EQ(link.cardTable["10.0.0.7/card/none/"].slotNumber, 0);
    // ... and the connect sequence refuses such a name rather than drop a card.
    EXPECT_TRUE(link.cardsShareANumber());
}

struct SlotListCase {
    std::deque<std::string> resources;
    std::deque<std::string> slotLists;
};

class DeriveSlotListsTest : public ::testing::TestWithParam<SlotListCase> {};

TEST_P(DeriveSlotListsTest, FromResourceStrings) {
    FakeLinkCore core;
    FakeClientManager link;
    // The derived lists are stored in the core, so it has to be attached before the call.
    link.core = &core;
    link.deriveSlotLists(GetParam().resources);
    EXPECT_EQ(core.slotLists, GetParam().slotLists);
}

// Strings of one host share a list, so slot1_2 and slot1_3 of "sim" give "102,103" while "other"
// starts a second one. A string without slots adds nothing, not even an empty list. Unlike in a
// card's path, inst2 here stays 2. The "::" inside a bracketed address does not separate the slot
// part.
INSTANTIATE_TEST_SUITE_P(
    ClientManager, DeriveSlotListsTest,
    ::testing::Values(SlotListCase{{"sim::slot1_3"}, {"103"}}, SlotListCase{{"sim::slot3"}, {"3"}},
                      SlotListCase{{"sim::slot3,4"}, {"3,4"}}, SlotListCase{{"sim::inst2"}, {"2"}},
                      SlotListCase{{"sim::slot1_2,1_3"}, {"102,103"}},
                      SlotListCase{{"sim::slot1_2", "sim::slot1_3", "other::5"}, {"102,103", "5"}},
                      SlotListCase{{"10.0.0.7::INSTR"}, {}},
                      SlotListCase{{"sim::slot2", "sim::INSTR"}, {"2"}},
                      SlotListCase{{"[fe80::1]::slot2"}, {"2"}}, SlotListCase{{"[fe80::1]"}, {}},
                      SlotListCase{{"sim"}, {}}));

} // namespace
