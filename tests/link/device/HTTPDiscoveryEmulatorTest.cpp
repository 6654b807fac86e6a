/*
 * Checks how discovery turns hosts and slot texts into card paths, using emulated servers and a
 * fake core that supplies the accepted class names. A host and the slot text at the same position
 * belong together, and an empty text asks for every listed card. Cards that are found end up in
 * the link's maps, while hosts or slots that HTTP cannot serve are returned in the two Tarlo
 * lists. Driver errors arrive as InternalException, and malformed listings as jboe exceptions.
 */
#include <gtest/gtest.h>

#include "emulator/HttpEmulator.h"
#include "link/device/FakeClientManager.h"
#include "link/device/HTTPClientManager.h"
#include "link/errors/InternalException.h"

namespace {

// Starts from a list of length 0 and extends it by assigning at the next index, so entries of
// mixed types, including wrong ones, can be put in a listing.
jboe::Object listingOf(std::initializer_list<jboe::Object> entries) {
    jboe::Object listing;
    listing.resize(0);
    std::size_t i = 0;
    for (const auto& entry : entries)
        listing[i++] = entry;
    return listing;
}

emulator::HttpScript replyWith(const jboe::Object& value) {
    emulator::HttpScript script;
    script.value = value;
    return script;
}

class HTTPDiscoveryEmulatorTest : public ::testing::Test {
protected:
    // Discovery takes the accepted class names from the core, so the pointer must be set before
    // the first call. The core is declared before the link and therefore outlives it.
    HTTPDiscoveryEmulatorTest() { link.core = &core; }

    void discover(const PathList& hostList, const PathList& slotTexts) {
        link.discoverCards(hostList, slotTexts, tarloHosts, tarloSlotTexts);
    }

    // Runs discovery and returns the driver code it raised, 0 when none.
    ErrorCode discoveryError(const PathList& hostList, const PathList& slotTexts,
                             std::string* text = nullptr) {
        // Only InternalException is turned into a code; a jboe exception passes through and fails
        // the calling test.
        try {
            discover(hostList, slotTexts);
        } catch (const InternalException& e) {
            if (text) *text = e.message;
            return e.code;
        }
        return 0;
    }

    // A host on which nothing listens.
    static std::string closedHost() {
        // Starting an emulator gives a well-formed address; the address is read before the stop,
        // and afterwards connections to it find no listener.
        emulator::HttpEmulator gone;
        const std::string host = gone.host();
        gone.stop();
        return host;
    }

    FakeLinkCore core;
    HTTPClientManager link;
    PathList tarloHosts;
    PathList tarloSlotTexts;
    emulator::HttpEmulator server;
};

TEST_F(HTTPDiscoveryEmulatorTest, ListedCardsAreAcceptedByClass) {
    server.addCard("slot1_2", {"switch", "common"});
    server.addCard("slot1_3", {"common"});
    server.addCard("slot1_4", {"dmm", "1"});
    // The scripted listing adds two entries that name no card directory: "readme" lacks the
    // trailing slash and "/" has no name. Both are skipped without an error.
    server.script("/card/", replyWith(listingOf({"slot1_2/", "slot1_3/", "readme", "slot1_4/", "/"})));

    discover({server.host()}, {""});

    const std::string listing = server.host() + "/card/";
    EXPECT_EQ(link.cardPaths, (PathList{listing + "slot1_2/", listing + "slot1_4/"}));
    // The class stored is the one that matched the core's list: slot1_4 offers dmm and 1, and only
    // 1 is accepted.
    EXPECT_EQ(link.cardClasses, (std::map<std::string, std::string>{{listing + "slot1_2/", "switch"},
                                                                    {listing + "slot1_4/", "1"}}));
    // slot1_3 appears here although its class was not accepted, so this map covers more cards than
    // cardPaths does.
    EXPECT_EQ(link.objectCards, (std::map<std::string, std::string>{{listing + "slot1_2/", "slot1_2"},
                                                                    {listing + "slot1_3/", "slot1_3"},
                                                                    {listing + "slot1_4/", "slot1_4"}}));
    EXPECT_TRUE(tarloHosts.empty());
}

TEST_F(HTTPDiscoveryEmulatorTest, RequestedCardThatIsNoSwitchIsRefused) {
    server.addCard("slot1_2");
    server.addCard("slot1_3", {"common"});
    std::string text;
    // A card asked for by name must be supported, whereas an unsupported card in a listing is just
    // passed over. The card accepted before it stays in cardPaths.
    EXPECT_EQ(discoveryError({server.host()}, {"slot1_2,slot1_3"}, &text),
              static_cast<ErrorCode>(0x80044013));
    EXPECT_EQ(text, "The device at the specified slot (slot1_3) is not a model supported by this driver.");
    EXPECT_EQ(link.cardPaths, (PathList{server.cardPath("slot1_2")}));
}

TEST_F(HTTPDiscoveryEmulatorTest, SlotTextForms) {
    server.addCard("slot1_2");
    server.addCard("slot1_3");
    server.addCard("slot0_12");
    server.addCard("inst2");
    // A number is split into hundreds and remainder: 102 is slot 1, card 2, and 12 is slot 0, card
    // 12. A bare 1_3 gets the slot prefix, and inst2 is taken as it stands.
    const std::pair<std::string, PathList> cases[] = {
        {"slot1_2,1_3", {"slot1_2", "slot1_3"}},
        {"102,103", {"slot1_2", "slot1_3"}},
        {"12,inst2", {"slot0_12", "inst2"}},
    };
    for (const auto& [slotText, names] : cases) {
        // Clears the cards of the previous case, which would otherwise still be in cardPaths.
        link.reset();
        discover({server.host()}, {slotText});
        PathList expected;
        for (const auto& name : names)
            expected.push_back(server.cardPath(name));
        EXPECT_EQ(link.cardPaths, expected) << slotText;
    }
    EXPECT_TRUE(tarloHosts.empty());
}

TEST_F(HTTPDiscoveryEmulatorTest, HostsThatDoNotAnswerGoToTarloOnce) {
    const std::string refused = closedHost();
    discover({refused, refused}, {"101,102", ""});
    // The same host given twice is handed over twice, because each entry has its own slot text and
    // the two lists must stay aligned.
    EXPECT_EQ(tarloHosts, (PathList{refused, refused}));
    EXPECT_EQ(tarloSlotTexts, (PathList{"101,102", ""}));
    EXPECT_TRUE(link.cardPaths.empty());
    EXPECT_TRUE(link.objectCards.empty());
}

TEST_F(HTTPDiscoveryEmulatorTest, MissingCardSendsTheWholeSlotTextToTarlo) {
    server.addCard("slot1_2");
    discover({server.host()}, {"102,105,106"});
    // 105 and 106 are both missing, yet the text is passed on once and unsplit, including 102,
    // which was found over HTTP and is kept as well.
    EXPECT_EQ(tarloSlotTexts, (PathList{"102,105,106"}));
    EXPECT_EQ(link.cardPaths, (PathList{server.cardPath("slot1_2")}));
}

TEST_F(HTTPDiscoveryEmulatorTest, ItemNamingNoCardIsAnUnknownResource) {
    server.addCard("slot1_2");
    EXPECT_EQ(discoveryError({server.host()}, {"102,xyz"}), static_cast<ErrorCode>(0x80047060));
    // The first item had already been recorded when xyz was rejected, but no path was published.
    EXPECT_EQ(link.objectCards.count(server.cardPath("slot1_2")), 1u);
    EXPECT_TRUE(link.cardPaths.empty());
}

TEST_F(HTTPDiscoveryEmulatorTest, EmptyListings) {
    std::string text;
    // The error is raised only if no host yields a card and none is handed to Tarlo; the cases
    // below each break one of these conditions.
    EXPECT_EQ(discoveryError({server.host()}, {""}, &text), static_cast<ErrorCode>(0x80044051));
    EXPECT_EQ(text, "No modules initialized.");

    // A later host is still asked, and an earlier host's cards stay.
    emulator::HttpEmulator second;
    second.addCard("slot2_1");
    link.reset();
    EXPECT_EQ(discoveryError({server.host(), second.host()}, {"", ""}), 0);
    EXPECT_EQ(link.cardPaths, (PathList{second.cardPath("slot2_1")}));
    link.reset();
    EXPECT_EQ(discoveryError({second.host(), server.host()}, {"", ""}), 0);
    EXPECT_EQ(link.cardPaths, (PathList{second.cardPath("slot2_1")}));

    // A host handed to Tarlo may still have cards there.
    link.reset();
    EXPECT_EQ(discoveryError({server.host(), closedHost()}, {"", ""}), 0);
    EXPECT_EQ(tarloHosts.size(), 1u);
}

TEST_F(HTTPDiscoveryEmulatorTest, MalformedListingsAreRefused) {
    // A number is no list at all, while the next script is a list whose second entry is no text,
    // hence the two different exceptions.
    server.script("/card/", replyWith(jboe::Object(7)));
    EXPECT_THROW(discover({server.host()}, {""}), jboe::BadAccess);
    server.script("/card/", replyWith(listingOf({"slot1_2/", 5})));
    EXPECT_THROW(discover({server.host()}, {""}), jboe::BadConversion);

    server.addCard("slot1_2");
    // Here the card's own class listing is a text instead of a list.
    server.script("/card/slot1_2/", replyWith(jboe::Object("switch/")));
    EXPECT_THROW(discover({server.host()}, {"102"}), jboe::BadAccess);
}

TEST_F(HTTPDiscoveryEmulatorTest, DiscoveredCardsGetSlotNumbers) {
    server.addCard("slot1_3");
    server.addCard("inst2");
    link.addAddress(server.host());
    discover({server.host()}, {"103,inst2"});
    link.buildCardRecords();
    // The slot number reverses the slot text: slot1_3 gives 1 * 100 + 3 = 103.
    EXPECT_EQ(link.cardTable[server.cardPath("slot1_3")].slotNumber, 103);
    EXPECT_EQ(link.cardTable[server.cardPath("inst2")].slotNumber, 3);
    // The index counts from 0 in the order of the slot text, so the second card has 1.
    EXPECT_EQ(link.cardTable[server.cardPath("inst2")].cardIndex, 1);
    EXPECT_EQ(link.cardsBySlot.at(103), server.cardPath("slot1_3"));
}

TEST_F(HTTPDiscoveryEmulatorTest, DiscoveryLeavesTheLinkClientAlone) {
    server.addCard("slot1_2");
    discover({server.host()}, {"102"});
    // Discovery registers no address group on the link, so even index 0 is still invalid.
    EXPECT_THROW(link.getAddressGroup(0), jboe::BadTransfer);
}

} // namespace
