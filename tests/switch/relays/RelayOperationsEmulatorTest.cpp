/*
 * Runs relay-list parsing and the relay operations against emulated cards of two protocols, Tarlo
 * and object. A test adds its cards first, then the relays of each module, connects, and calls the
 * operations through callbacks that write and read coils with CoilTransfer. Module indexes follow
 * the order in which the cards were added, while the lists name cards by slot. Results are checked
 * from three sides: the words or odometers held by the emulated card, the requests logged on the
 * way, and the commanded images shared with the fixture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "emulator/TarloPayload.h"
#include "link/jboe/BadAccess.h"
#include "switch/coils/CoilCardsFixture.h"
#include "switch/coils/CoilTransfer.h"
#include "switch/relays/RelayList.h"
#include "switch/relays/RelayOperations.h"

namespace {

using emulator::TarloPayload;
using namespace coil_commands;

// Adds relay maps and a read counter to the card fixture. The maps live in the fixture's images,
// so RelayOperations and CoilTransfer see the same relays and coil words through context().
class RelayOperationsEmulatorTest : public CoilCardsFixture {
protected:
    RelayOperationsEmulatorTest() : CoilCardsFixture("127.0.22.1") {}

    // Relays K1 (coil 3, complement 4), K2 (coil 9) and K3 (coil 40) on module m.
    void addRelays(std::size_t m) {
        // Growing to m + 1 keeps the maps of lower modules. Modules must be filled in ascending
        // order, because a later call with a smaller m would shrink the vectors and drop the
        // higher ones.
        images.relayCoils.resize(m + 1);
        images.relayComplementCoils.resize(m + 1);
        // The coils are spread over two 32-bit words: 3 is bit 3 of word 0 (0x08), 9 is bit 9 of
        // word 0, and 40 is bit 8 of word 1 (0x100). On a card with one word, K3 therefore lies
        // beyond the image.
        images.relayCoils[m] = {{"K1", 3}, {"K2", 9}, {"K3", 40}};
        // Only K1 has a complement, so K2 and K3 exercise the path of a relay driven by a single
        // coil.
        images.relayComplementCoils[m] = {{"K1", 4}};
    }
    // Builds a new object on each call, so nothing carries over between two operations except what
    // the fixture holds: images, the simulate flag and the cards.
    RelayOperations operations() {
        return RelayOperations(
            context(), [this] { CoilTransfer(context(), nullptr).write(); },
            [this](const std::set<std::int32_t>& modules) {
                // Counted before the transfer, so a test can tell a state fetched from the card
                // from one taken out of the existing image.
                ++reads;
                CoilTransfer(context(), nullptr).read(&modules);
            });
    }

    int reads = 0;
};

struct ListCase {
    const char* name;
    int cards;
    const char* list;
    std::optional<std::vector<std::int32_t>> modules; // of the records; none: 0x80044417
};

class RelayListTest : public RelayOperationsEmulatorTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(RelayListTest, ParsesNamesAndSlotQualifiers) {
    for (int i = 0; i < GetParam().cards; ++i) {
        // Module i sits in slot 101 + i, so with two cards "102!K1" must resolve to module 1.
        addObjectCard("slot1_" + std::to_string(i + 1), 2, 101 + i);
        addRelays(static_cast<std::size_t>(i));
    }
    // A list that is refused throws before the comparison of modules. A list that wrongly parses
    // fails that comparison, since a vector never equals an empty optional.
    const InternalException e = errorOf([&] {
        const RelayList parsed = parseRelayList(GetParam().list, context());
        std::vector<std::int32_t> modulesSeen;
        for (const auto& ref : parsed.relays)
            modulesSeen.push_back(ref.module);
        EXPECT_EQ(modulesSeen, GetParam().modules);
    });
    if (!GetParam().modules) {
        EXPECT_EQ(e.code, errorCode(0x80044417));
        EXPECT_EQ(e.message, "Unknown relay name.");
    } else {
        EXPECT_EQ(e.code, 0) << e.message;
    }
}

// With one card the slot qualifier does not select anything, so "7!K1" still gives module 0. With
// two cards a name needs a slot that exists.
INSTANTIATE_TEST_SUITE_P(
    Lists, RelayListTest,
    ::testing::Values(
        ListCase{"Blanks", 1, " K1 , K2 ", std::vector<std::int32_t>{0, 0}},
        ListCase{"FirstWordOnly", 1, "K1 trailing words", std::vector<std::int32_t>{0}},
        ListCase{"AnySlotWithOneCard", 1, "7!K1,101!K2", std::vector<std::int32_t>{0, 0}},
        ListCase{"SlotPicksTheCard", 2, "102!K1,101!K2", std::vector<std::int32_t>{1, 0}},
        ListCase{"NoSlotWithTwoCards", 2, "K1", std::nullopt},
        ListCase{"UnknownSlot", 2, "105!K1", std::nullopt}, ListCase{"UnknownName", 1, "K1,K9", std::nullopt},
        ListCase{"NamesAreExact", 1, "k1", std::nullopt},
        // An empty text and one final comma add nothing; every other empty item is refused.
        ListCase{"Empty", 1, "", std::vector<std::int32_t>{}},
        ListCase{"EmptyWithTwoCards", 2, "", std::vector<std::int32_t>{}},
        ListCase{"TrailingComma", 1, "K1,", std::vector<std::int32_t>{0}},
        ListCase{"TrailingCommaWithTwoCards", 2, "101!K1,102!K2,", std::vector<std::int32_t>{0, 1}},
        ListCase{"CommaOnly", 1, ",", std::nullopt}, ListCase{"LeadingComma", 1, ",K1", std::nullopt},
        ListCase{"EmptyItemInside", 1, "K1,,K2", std::nullopt},
        ListCase{"TwoTrailingCommas", 1, "K1,,", std::nullopt},
        ListCase{"BlankAfterTheLastComma", 1, "K1, ", std::nullopt},
        // 2^32 + 102 would wrap to slot 102; no slot number is that large.
        ListCase{"SlotThatOverflows", 2, "4294967398!K1", std::nullopt},
        ListCase{"SlotThatOverflowsWithOneCard", 1, "99999999999999999999!K1", std::nullopt},
        ListCase{"SignedSlot", 2, " +102!K1", std::vector<std::int32_t>{1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayOperationsEmulatorTest, ParsedListKeepsTheBitRangeOfEveryCard) {
    addObjectCard("slot1_1", 2, 101);
    addObjectCard("slot1_2", 2, 102);
    addRelays(0);
    addRelays(1);
    // K2 comes before K1 so that the range cannot simply follow list order: coils 9 and 3 give
    // 3..9 on module 0, and the lone K3 gives 40..40 on module 1.
    const RelayList parsed = parseRelayList("101!K2,101!K1,102!K3", context());
    EXPECT_EQ(parsed.lowest, (std::map<std::int32_t, std::int32_t>{{0, 3}, {1, 40}}));
    EXPECT_EQ(parsed.highest, (std::map<std::int32_t, std::int32_t>{{0, 9}, {1, 40}}));
}

TEST_F(RelayOperationsEmulatorTest, ClosingAndOpeningDriveCoilAndComplementAndSendThem) {
    auto& card = addTarloCard(3, 2);
    addRelays(0);
    connectTarlo();
    operations().SetRelays("K1,K3", true);
    // Closing K1 sets coil 3 and leaves its complement 4 clear, giving 0x08. K3 is bit 8 of the
    // second word.
    EXPECT_EQ(card.words(), (std::vector<std::uint32_t>{0x08, 0x100}));
    EXPECT_EQ(operations().GetRelayStates("K1,K2,K3"), (std::vector<std::int32_t>{603, 602, 603}));

    operations().SetRelays("K1", false);
    // Opening K1 swaps the pair: bit 3 goes off and bit 4 comes on, giving 0x10. K3 was not listed
    // and keeps its 0x100.
    EXPECT_EQ(card.words(), (std::vector<std::uint32_t>{0x10, 0x100}));
    EXPECT_EQ(operations().GetRelayState("K1"), 602);
    // One read per call, not per relay: the query for three relays and the query for one make two.
    EXPECT_EQ(reads, 2) << "states are read from the card";

    host.clearLog();
    // K1 is valid and stands before the unknown K9, so this shows that the whole list is resolved
    // before the first coil changes.
    EXPECT_EQ(errorOf([&] { operations().SetRelays("K1,K9", true); }).code, errorCode(0x80044417));
    EXPECT_TRUE(tarloRequests(kWriteCoils).empty()) << "nothing changed on a bad list";
    EXPECT_EQ(commanded(0).words[0], 0x10u);
}

TEST_F(RelayOperationsEmulatorTest, StatesOfCoilsBothSetOrBeyondTheImageAreIndeterminate) {
    auto& card = addTarloCard(3, 1);
    addRelays(0);
    connectTarlo();
    card.setWords({0x18}); // K1's coil and complement both energised
    // K3 is coil 40 and the card has one word, coils 0 to 31, so its state cannot be told either.
    // K2 has no complement and its clear coil reads as open.
    EXPECT_EQ(operations().GetRelayStates("K1,K2,K3"), (std::vector<std::int32_t>{1004, 602, 1004}));
    // Two names are what is refused here, not K1's indeterminate state: the simulated query below
    // returns 1004 for K1 without an error.
    const InternalException e = errorOf([&] { operations().GetRelayState("K1,K2"); });
    EXPECT_EQ(e.code, errorCode(0x8004441C));
    EXPECT_EQ(e.message, "Cannot query relay state.");

    simulate = true;
    reads = 0;
    // The image still holds 0x18 from the earlier read. Had the card been read again, 0x08 would
    // give 603 instead of 1004.
    card.setWords({0x08});
    EXPECT_EQ(operations().GetRelayState("K1"), 1004) << "the image as it was, not read";
    EXPECT_EQ(reads, 0);
}

TEST_F(RelayOperationsEmulatorTest, TarloOdometersComeInOneRequestOverTheListedRange) {
    auto& card = addTarloCard(3, 2);
    addRelays(0);
    connectTarlo();
    card.setOdometer(3, 30);
    card.setOdometer(9, 90);
    card.setOdometer(4, 40);
    // The answer follows the list, not the coil order, and a relay listed twice gets its value at
    // both places.
    EXPECT_EQ(operations().GetOdometers("K2,K1,K2"), (std::vector<std::int32_t>{90, 30, 90}));
    const auto requests = tarloRequests(kReadOdometers);
    ASSERT_EQ(requests.size(), 1u);
    // K1's complement (4) lies inside 3..9 already.
    EXPECT_EQ(requests[0].payload, std::vector<std::uint8_t>(TarloPayload().u32(3).u32(7)));

    // Two values cover coils 3 and 4 only. K1 is at offset 0 and gets 30, while K2 at offset 6 is
    // past the end of the reply.
    card.limitOdometerReply(2);
    EXPECT_EQ(operations().GetOdometers("K1,K2"), (std::vector<std::int32_t>{30, 0}))
        << "missing values stay 0";
}

TEST_F(RelayOperationsEmulatorTest, OdometersAreWrittenOnePerRelayOnBothProtocols) {
    auto& tarlo = addTarloCard(3, 2, 103);
    auto& object = addObjectCard("slot1_5", 2, 105);
    addRelays(0);
    addRelays(1);
    connectTarlo();
    // Three relays and four values: values pair with relays by position and the surplus 99 is
    // ignored. The -8 checks that the sign survives the trip.
    operations().SetOdometers("103!K2,105!K3,105!K1", {7, -8, 9, 99});
    EXPECT_EQ(tarlo.odometer(9), 7);
    EXPECT_EQ(object.odometer(40), -8);
    EXPECT_EQ(object.odometer(3), 9);
    const auto writes = tarloRequests(kWriteOdometer);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].payload, std::vector<std::uint8_t>(TarloPayload().u32(9).array(1, {7}, 4)));
    EXPECT_EQ(operations().GetOdometers("105!K3,103!K2,105!K1"), (std::vector<std::int32_t>{-8, 7, 9}));
    // The object protocol addresses an odometer by its coil number, here 40 for K3, where the
    // Tarlo card is asked for a range.
    EXPECT_EQ(httpRequests("GET", "/switch/odometers/40").size(), 1u);
}

TEST_F(RelayOperationsEmulatorTest, TooFewOdometerValuesAreRefusedBeforeAnyWrite) {
    auto& card = addTarloCard(3, 2);
    addRelays(0);
    connectTarlo();
    // K1 does have a value, yet its odometer stays 0 below: the number of values is checked for
    // the whole list before the first write.
    const InternalException e = errorOf([&] { operations().SetOdometers("K1,K2", {5}); });
    EXPECT_EQ(e.code, errorCode(0x80047010));
    EXPECT_EQ(e.message,
              "Invalid value (1) for method ImpSwitchInstrumentSpecific::SetOdometers, parameter values.");
    EXPECT_TRUE(host.log().empty());
    EXPECT_EQ(card.odometer(3), 0);
}

TEST_F(RelayOperationsEmulatorTest, SimulatedOdometersAreZerosAndNothingIsSent) {
    auto& card = addTarloCard(3, 2);
    addRelays(0);
    connectTarlo();
    card.setOdometer(3, 30);
    // Set after connecting, with 30 already on the card, so the zeros come from simulation and not
    // from an unconnected or unused card.
    simulate = true;
    EXPECT_EQ(operations().GetOdometers("K1,K3"), (std::vector<std::int32_t>{0, 0}));
    operations().SetOdometers("K1", {5});
    EXPECT_TRUE(host.log().empty());
    EXPECT_EQ(card.odometer(3), 30);
}

TEST_F(RelayOperationsEmulatorTest, StoredStatesLoadOnlyTheWordsOfTheCardAndAreSent) {
    auto& tarlo = addTarloCard(3, 2);
    auto& object = addObjectCard("slot1_5", 1);
    connectTarlo();
    // Each stored state is one word longer than its card. The surplus words, 0x3 and 0x7, must not
    // widen the commanded image.
    tarlo.setStoredState(4, {0x1, 0x2, 0x3});
    object.setStoredState(4, {0x80000000, 0x7});
    operations().LoadState(4);
    EXPECT_EQ(commanded(0).words, (std::vector<std::uint32_t>{0x1, 0x2}));
    EXPECT_EQ(commanded(1).words, (std::vector<std::uint32_t>{0x80000000}));
    EXPECT_EQ(tarlo.words(), (std::vector<std::uint32_t>{0x1, 0x2}));
    EXPECT_EQ(object.words(), (std::vector<std::uint32_t>{0x80000000}));

    host.clearLog();
    operations().LoadState(4);
    EXPECT_TRUE(tarloRequests(kWriteCoils).empty()) << "the same state again changes nothing";
}

TEST_F(RelayOperationsEmulatorTest, FailingTarloCardKeepsItsCoilsWhileTheOthersLoadAndAreSent) {
    auto& failing = addTarloCard(3, 1); // holds no state 2: it answers with a failure status
    auto& good = addTarloCard(5, 1);
    auto& object = addObjectCard("slot1_6", 1);
    connectTarlo();
    good.setStoredState(2, {0x9});
    object.setStoredState(2, {0x5});
    commanded(0).SetWord(0, 0x6);
    // With the dirty range back at -1, 0x6 counts as already sent. Left marked, it would go out
    // with the write after the load, and the check that the failing card received no writes would
    // not hold.
    commanded(0).firstDirty = commanded(0).lastDirty = -1;
    EXPECT_EQ(errorOf([&] { operations().LoadState(2); }).code, -1) << "the card's status, after the write";
    EXPECT_EQ(commanded(0).words, (std::vector<std::uint32_t>{0x6})) << "the failing card keeps its coils";
    EXPECT_EQ(commanded(0).firstDirty, -1);
    EXPECT_TRUE(failing.writes().empty());
    EXPECT_EQ(good.words(), (std::vector<std::uint32_t>{0x9})) << "the other cards are loaded and sent";
    EXPECT_EQ(object.words(), (std::vector<std::uint32_t>{0x5}));
    EXPECT_EQ(commanded(1).words, (std::vector<std::uint32_t>{0x9}));
    EXPECT_EQ(commanded(2).words, (std::vector<std::uint32_t>{0x5}));
}

TEST_F(RelayOperationsEmulatorTest, ObjectCardWithoutUsableStateLeavesEveryCardAsItWas) {
    auto& tarlo = addTarloCard(3, 1);
    auto& object = addObjectCard("slot1_6", 1);
    auto& later = addObjectCard("slot1_7", 1);
    connectTarlo();
    tarlo.setStoredState(2, {0x9});
    // An integer stands where the coil state is expected, so the request succeeds but the value
    // cannot be used. Unlike a Tarlo failure status, this stops the load for all cards, including
    // the Tarlo card in front.
    server.card("slot1_6").setValue("switch/states/2/state", jboe::Object(6));
    later.setStoredState(2, {0x3});
    const std::vector<CoilStateBits> before = images.commanded;
    try {
        operations().LoadState(2);
        ADD_FAILURE() << "a state of the wrong type loaded";
    } catch (const CardFailure& card) {
        // CardFailure carries the original exception, which has to be rethrown to check its type.
        EXPECT_THROW(std::rethrow_exception(card.failure), jboe::BadAccess);
    }
    for (const emulator::CoilCard* card : {&tarlo, &object, &later}) {
        EXPECT_TRUE(card->writes().empty()) << "nothing sent";
    }
    ASSERT_EQ(images.commanded.size(), before.size());
    for (std::size_t m = 0; m < before.size(); ++m) {
        EXPECT_EQ(images.commanded[m].words, before[m].words) << "card " << m << " left unchanged";
        // A mark left behind would make some later, unrelated write send words from the abandoned
        // load.
        EXPECT_EQ(images.commanded[m].firstDirty, -1) << "no word left marked for the next write";
    }
}

// A call on several cards that one card refuses names that card, whichever protocol it speaks, and
// the other cards still get their part.
struct CardRefusalCase {
    const char* name;
    bool tarloRefuses; // else the object-protocol card answers 500
    // The command the Tarlo hook answers with a failure; 0 in the object cases, where no hook is
    // set.
    std::uint32_t tarloCommand;
    // Path below the card's "switch/" node, used together with the HTTP method; both are empty in
    // the Tarlo cases.
    const char* objectTarget;
    const char* method;
    std::function<void(RelayOperations&)> call;
};

emulator::HttpScript refusal(const char* method) {
    emulator::HttpScript script;
    script.method = method;
    script.status = 500;
    return script;
}

class RelayCardRefusalTest : public RelayOperationsEmulatorTest,
                             public ::testing::WithParamInterface<CardRefusalCase> {};

TEST_P(RelayCardRefusalTest, TheFailureNamesTheRefusingCard) {
    const CardRefusalCase& c = GetParam();
    // Both cards hold state 2, so in the LoadState cases the injected refusal is the only reason
    // to fail.
    addTarloCard(3, 2, 103).setStoredState(2, {0x9});
    addObjectCard("slot1_5", 2, 105).setStoredState(2, {0x5});
    addRelays(0);
    addRelays(1);
    // The hook goes by the card number 3 given to addTarloCard, whereas the failure is expected to
    // name slot 103.
    if (c.tarloRefuses)
        host.setHook(3, c.tarloCommand,
                     [](const emulator::TarloRequest&) { return emulator::TarloReply::status(0x80018018); });
    else
        server.script(std::string("/card/slot1_5/switch/") + c.objectTarget, refusal(c.method));
    connectTarlo();
    // A named object is needed because the case's call takes a non-const reference, which cannot
    // bind to a temporary.
    RelayOperations relays = operations();
    try {
        c.call(relays);
        ADD_FAILURE() << "the refusal went unnoticed";
    } catch (const CardFailure& card) {
        // The method's frame puts "Slot N: " before the failure's own text.
        EXPECT_EQ(card.slot, c.tarloRefuses ? 103 : 105);
    }
}

// Each operation appears twice, refused once by either card while the list or state covers both.
// The target "odometers/3" is K1's coil.
INSTANTIATE_TEST_SUITE_P(
    Calls, RelayCardRefusalTest,
    ::testing::Values(CardRefusalCase{"GetOdometersTarlo", true, kReadOdometers, "", "",
                                      [](RelayOperations& r) { r.GetOdometers("103!K1,105!K1"); }},
                      CardRefusalCase{"GetOdometersObject", false, 0, "odometers/3", "GET",
                                      [](RelayOperations& r) { r.GetOdometers("103!K1,105!K1"); }},
                      CardRefusalCase{"SetOdometersTarlo", true, kWriteOdometer, "", "",
                                      [](RelayOperations& r) {
                                          r.SetOdometers("103!K1,105!K1", {1, 2});
                                      }},
                      CardRefusalCase{"SetOdometersObject", false, 0, "odometers/3", "PUT",
                                      [](RelayOperations& r) {
                                          r.SetOdometers("103!K1,105!K1", {1, 2});
                                      }},
                      CardRefusalCase{"LoadStateTarlo", true, 0x10021, "", "",
                                      [](RelayOperations& r) { r.LoadState(2); }},
                      CardRefusalCase{"LoadStateObject", false, 0, "states/2/state", "GET",
                                      [](RelayOperations& r) { r.LoadState(2); }}),
    [](const ::testing::TestParamInfo<CardRefusalCase>& info) { return std::string(info.param.name); });

} // namespace
