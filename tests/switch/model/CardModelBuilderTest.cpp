/*
 * Builds switch models from test cards through BuiltModel and compares channels, connections,
 * multi-wire bundles, relay tables and bit images with literal expectations. Each add call passes
 * the slot, which prefixes the names (slot 3 gives 3!K1#0), and the module index, which keys the
 * images. One model collects all its cards, so the order of the add calls decides the indexes of
 * characteristics and parallel ports. Coil n sits at bit n % 32 of image word n / 32.
 */
#include <gtest/gtest.h>

#include "switch/model/ModelTestSupport.h"

namespace {

using dcftest::BuiltModel;
using Names = std::vector<std::string>;
using Words = std::vector<std::uint32_t>;

// Keeps the stored order, because activeHigh and the position maps are indexed by endpoint. A null
// endpoint becomes the text (null), so it shows as a mismatch instead of crashing the test.
std::vector<std::string> endpointNames(const path::AbstractConnection& c) {
    std::vector<std::string> names;
    for (const auto* e : c.endpoints)
        names.push_back(e ? e->name : "(null)");
    return names;
}

// The partner list includes the connection itself: for 3!K1#1 it holds 3!K1#0 and 3!K1#1.
std::vector<std::string> partnerNames(const path::AbstractConnection& c) {
    std::vector<std::string> names;
    for (const auto* p : c.partners)
        names.push_back(p->name);
    return names;
}

// Keeps the order in which connections joined the channel, so on a shared channel the card added
// first comes first.
std::vector<std::string> connectionNamesOf(const path::AbstractChannel& channel) {
    std::vector<std::string> names;
    for (const auto* c : channel.GetConnections())
        names.push_back(c->name);
    return names;
}

TEST(CardModelBuilderTest, Multiplexer) {
    BuiltModel m;
    m.addFile("mux.dcf", 3, 0);
    EXPECT_EQ(m.channelNames(),
              (Names{"3!CH1H", "3!CH1L", "3!CH2H", "3!CH2L", "3!CH3H", "3!CH3L", "3!CH4H", "3!CH4L", "3!COMH",
                     "3!COML"})); // UNUSED joins no relay and does not exist
    EXPECT_EQ(m.connectionNames(),
              (Names{"3!K1#0", "3!K1#1", "3!K2#0", "3!K2#1", "3!K3#0", "3!K3#1", "3!K4#0", "3!K4#1"}));
    const path::BaseConnection& k1 = m.connection("3!K1#1");
    EXPECT_EQ(k1.common->name, "3!COML");
    EXPECT_EQ(endpointNames(k1), (Names{"3!CH1L"}));
    EXPECT_EQ(partnerNames(k1), (Names{"3!K1#0", "3!K1#1"}));
    EXPECT_EQ(k1.coilBits, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(k1.activeHigh, (std::vector<bool>{true}));
    EXPECT_FALSE(k1.nonExclusive);
    EXPECT_EQ(k1.moduleIndex, 0);
    EXPECT_EQ(connectionNamesOf(m.channel("3!COMH")), (Names{"3!K1#0", "3!K2#0", "3!K3#0", "3!K4#0"}));

    // Channel records: flags and characteristics ("com" sorts before "sig").
    EXPECT_EQ(m.channelDefinitions.size(), 2u);
    EXPECT_EQ(m.channelDefinitions[0].dcCurrentCarryMax, 2);
    const path::BaseChannel& com = m.channel("3!COMH");
    EXPECT_TRUE(com.IsAvailable());
    EXPECT_TRUE(com.savedAvailable);
    EXPECT_TRUE(com.IsSource());
    EXPECT_TRUE(com.savedSource);
    EXPECT_EQ(com.characteristicsIndex, 0);
    EXPECT_EQ(m.channel("3!CH2H").characteristicsIndex, 1);
    EXPECT_TRUE(m.channel("3!CH2H").IsScanAvailable());
    EXPECT_FALSE(m.channel("3!CH3H").IsScanAvailable());
    EXPECT_TRUE(m.channel("3!CH4H").neverIsInUse);

    // Multi-wire channels: GHOST names a channel that does not exist and is dropped.
    EXPECT_EQ(m.metaChannelNames(), (Names{"3!CH1", "3!CH1H", "3!CH2", "3!CH3", "3!CH4", "3!COM"}));
    const path::MetaChannel& ch1 = *m.metaChannels.at("3!CH1");
    EXPECT_EQ(ch1.GetWireMode(), 2);
    EXPECT_EQ(ch1.members[0], &m.channel("3!CH1H"));
    EXPECT_EQ(ch1.members[1], &m.channel("3!CH1L"));
    ASSERT_EQ(m.metaConnections.size(), 4u);
    // The bundle has CH1 as its common, although the member relays have COMH and COML as theirs,
    // so the sides of a bundle need not match those of its members.
    const path::MetaConnection& bundle = *m.metaConnections[0];
    EXPECT_EQ(bundle.name, "3!K1#0/3!K1#1");
    EXPECT_EQ(bundle.common, &ch1);
    EXPECT_EQ(bundle.endpoints[0], m.metaChannels.at("3!COM").get());
    EXPECT_EQ(bundle.members,
              (std::vector<path::Connection*>{&m.connection("3!K1#0"), &m.connection("3!K1#1")}));
    // One map for each endpoint, with one entry for each member: both relays reach 3!COM through
    // their position 0.
    EXPECT_EQ(bundle.positionMaps, (std::vector<std::vector<std::int32_t>>{{0, 0}}));
    EXPECT_EQ(bundle.defaultPositionMap, (std::vector<std::int32_t>{-1, -1}));
    EXPECT_EQ(connectionNamesOf(*m.metaChannels.at("3!COM")).size(), 4u);
    EXPECT_EQ(m.metaChannels.at("3!CH1H")->GetConnectionCount(), 0);

    // Relay tables and images: four relays on coils 0..3, all resting at 0.
    EXPECT_EQ(m.images.relayNames, (Names{"3!K1", "3!K2", "3!K3", "3!K4"}));
    EXPECT_EQ(m.images.relayCoils.at(0),
              (std::map<std::string, std::int32_t>{{"K1", 0}, {"K2", 1}, {"K3", 2}, {"K4", 3}}));
    EXPECT_TRUE(m.images.relayComplementCoils.at(0).empty());
    EXPECT_EQ(m.images.open.at(0).words, (Words{0}));
    EXPECT_TRUE(m.images.openHigh.at(0).words.empty());
    EXPECT_TRUE(m.images.readbackAvailable.at(0).words.empty());
    EXPECT_EQ(m.images.commanded.size(), 1u);
}

// Slot 6 is added first, so its three records take characteristics 0 to 2 and those of slot 5 take
// 3 to 5. ABUS1 has no slot prefix, which lets both cards join the same channel.
TEST(CardModelBuilderTest, MatrixCardsShareTheBus) {
    BuiltModel m;
    m.addFile("matrix.dcf", 6, 1); // the loader builds the last card of the list first
    m.addFile("matrix.dcf", 5, 0);
    const path::BaseChannel& bus = m.channel("ABUS1");
    EXPECT_EQ(connectionNamesOf(bus), (Names{"6!B1", "5!B1"}));
    EXPECT_FALSE(bus.IsAvailable()); // a configuration channel: routes pass through it
    // Indexes of the characteristics count over both cards; the later record of a shared channel wins.
    ASSERT_EQ(m.channelDefinitions.size(), 6u);
    // The bus uses record 0 of its card, so slot 5 leaves 0 + 3; R1 uses record 2, giving 2 and 2
    // + 3.
    EXPECT_EQ(bus.characteristicsIndex, 3);
    EXPECT_EQ(m.channel("6!R1").characteristicsIndex, 2);
    EXPECT_EQ(m.channel("5!R1").characteristicsIndex, 5);
    // Row 1 of slot 5 reaches row 1 of slot 6; slot 6 names a row 1 in slot 7 that no card defines.
    EXPECT_EQ(endpointNames(m.connection("5!KL")), (Names{"6!R1"}));
    EXPECT_EQ(connectionNamesOf(m.channel("6!R1")),
              (Names{"6!K11", "6!K12", "6!K13", "6!B1", "6!KL", "5!KL"}));
    EXPECT_FALSE(m.channel("7!R1").IsAvailable());
    EXPECT_TRUE(m.channel("6!R1").IsAvailable());

    // Listed in the order of their coils in the card's relay list.
    EXPECT_EQ(m.images.relayNames,
              (Names{"6!K11", "6!K12", "6!K13", "6!K21", "6!K22", "6!K23", "6!B1", "6!B2", "6!KL", "5!K11",
                     "5!K12", "5!K13", "5!K21", "5!K22", "5!K23", "5!B1", "5!B2", "5!KL"}));
    // Module index n belongs to slot 5 + n, as the add calls above set it. The word 0x3F has bits
    // 0 to 5 set, so six coils of each card can be read back, none of them inverted.
    for (int n : {0, 1}) {
        EXPECT_EQ(m.images.readbackAvailable.at(n).words, (Words{0x3F})) << n;
        EXPECT_EQ(m.images.readbackInverted.at(n).words, (Words{0})) << n;
        EXPECT_EQ(m.images.open.at(n).words, (Words{0})) << n;
        EXPECT_EQ(m.connection(std::to_string(5 + n) + "!K23").moduleIndex, n);
    }
}

TEST(CardModelBuilderTest, AttenuatorAndParallelIOCard) {
    BuiltModel m;
    m.addFile("attenpio.dcf", 2, 0);

    ASSERT_EQ(m.parallelIOs.size(), 2u);
    EXPECT_EQ(m.parallelIOs[0].name, "P0");
    EXPECT_EQ(m.parallelIOs[0].kind, kParallelIOKindSoft);
    EXPECT_EQ(m.parallelIOs[0].bitOffsets, (std::vector<std::int32_t>{8, 9}));
    EXPECT_EQ(m.parallelIOs[1].kind, kParallelIOKindHard);
    EXPECT_EQ(m.parallelIOs[1].boardNumber, 1);
    EXPECT_EQ(m.verifyOutput.portIndex, 1);
    EXPECT_EQ(m.verifyOutput.errorSetValue, 1);
    EXPECT_EQ(m.verifyOutput.errorClearValue, 2);
    EXPECT_EQ(m.verifyOutput.errorMask, 3);
    EXPECT_EQ(m.verifyOutput.state, 0);

    ASSERT_EQ(m.attenuators.size(), 1u); // ATT2's definition does not exist
    const AttenuatorEntry& att = m.attenuators[0];
    EXPECT_EQ(att.name, "ATT1");
    EXPECT_EQ(att.definitionId, "att3");
    // Entry i is the coil for mask bit i, and -1 marks a mask bit without a coil. Mask 5 of the
    // second step has bits 0 and 2 set, which fall on coils 10 and 12.
    EXPECT_EQ(att.physicalBits, (std::vector<std::int32_t>{10, -1, 12}));
    EXPECT_EQ(att.linearStep, 1.5);
    EXPECT_EQ(att.linearOffset, 0.5);
    EXPECT_EQ(att.width, 3);
    ASSERT_EQ(att.steps.size(), 3u);
    EXPECT_EQ(att.steps[1].setting, 0.0);
    EXPECT_EQ(att.steps[1].mask, 5);
    EXPECT_EQ(m.channel("2!ATTIN").characteristicsIndex, 0);
    EXPECT_EQ(m.channel("2!AH").characteristicsIndex, 1);

    const path::BaseConnection& k1 = m.connection("2!K1#0");
    EXPECT_EQ(endpointNames(k1), (Names{"2!AH", "2!BH"}));
    EXPECT_EQ(k1.activeHigh, (std::vector<bool>{true, false}));
    EXPECT_FALSE(k1.transfer); // only with the in-use check disabled
    const path::BaseConnection& k2 = m.connection("2!K2");
    EXPECT_EQ(k2.latchResetBit, 30);
    EXPECT_TRUE(k2.automaticReset);
    // When no throw has a complement, as in K1#1 below, the list stays empty instead of being
    // filled with -1.
    EXPECT_EQ(k2.complementBits, (std::vector<std::int32_t>{3}));
    EXPECT_EQ(m.connection("2!K3").normallyClosed, (std::vector<bool>{true}));
    EXPECT_TRUE(m.connection("2!K1#1").complementBits.empty());
    const path::BaseConnection& km = m.connection("2!KM"); // not exclusive: kept without a common
    EXPECT_TRUE(km.nonExclusive);
    EXPECT_EQ(km.common, nullptr);
    EXPECT_EQ(endpointNames(km), (Names{"2!AH", "2!BH"}));
    EXPECT_EQ(km.coilBits, (std::vector<std::int32_t>{14, 15}));
    EXPECT_NO_THROW(m.connection("2!?"));
    EXPECT_NO_THROW(m.connection("2!KATT"));

    // Bundles: A and B through the two positions of K1, OUT through K2/K3 and through KI and the
    // unnamed relay.
    ASSERT_EQ(m.metaConnections.size(), 4u);
    // Rows follow the order of metaConnections. A bundle is named after its members alone, so the
    // two bundles of K1 share a name and differ in position: AH and BH are endpoints 0 and 1 of
    // K1#0, so A takes {0, 0} and B takes {1, 1}.
    struct Bundle {
        const char* name;
        const char* common;
        const char* endpoint;
        std::vector<std::int32_t> positions;
    } bundles[] = {{"2!K1#0/2!K1#1", "2!A", "2!IN", {0, 0}},
                   {"2!K1#0/2!K1#1", "2!B", "2!IN", {1, 1}},
                   {"2!K2/2!K3", "2!OUT", "2!A", {0, 0}},
                   {"2!KI/2!?", "2!OUT", "2!B", {0, 0}}};
    for (std::size_t i = 0; i < 4; ++i) {
        const path::MetaConnection& b = *m.metaConnections[i];
        EXPECT_EQ(b.name, bundles[i].name) << i;
        EXPECT_EQ(b.common->name, bundles[i].common) << i;
        EXPECT_EQ(b.endpoints[0]->name, bundles[i].endpoint) << i;
        EXPECT_EQ(b.positionMaps.at(0), bundles[i].positions) << i;
    }
    EXPECT_TRUE(m.metaChannels.at("2!OUT")->IsCurrentOnly());

    // Internal relays have a coil entry but no image bits; latching, multi-coil and unnamed relays
    // have no entry; only relays of empty class are listed.
    EXPECT_EQ(m.images.relayCoils.at(0),
              (std::map<std::string, std::int32_t>{{"K1", 0}, {"K3", 4}, {"KATT", 13}, {"KI", 5}}));
    EXPECT_TRUE(m.images.relayComplementCoils.at(0).empty());
    EXPECT_EQ(m.images.relayNames, (Names{"2!K1", "2!K3", "2!KATT"}));
    // 0x40001719 has bits 0, 3, 4, 8, 9, 10, 12 and 30 set, while 0x319 has only 0, 3, 4, 8 and 9.
    // The difference is coils 10 and 12 of the attenuator and reset coil 30 of K2, which count in
    // the open image but not in openHigh.
    EXPECT_EQ(m.images.open.at(0).words, (Words{0x40001719}));
    EXPECT_EQ(m.images.openHigh.at(0).words, (Words{0x319}));
    // 0x141C has bits 2, 3, 4, 10 and 12 set. Of these only bit 4, the coil of K3, is also in the
    // inverted image.
    EXPECT_EQ(m.images.readbackAvailable.at(0).words, (Words{0x141C}));
    EXPECT_EQ(m.images.readbackInverted.at(0).words, (Words{0x10}));
    EXPECT_EQ(m.images.latchingReset.at(0).words, (Words{0x40000000}));
}

// Each card brings two ports, so the card in slot 2, added second, owns ports 2 and 3, and its own
// port 1 becomes index 2 + 1 = 3. Only this card is added with true as the last argument, so only
// its K1 becomes a transfer relay.
TEST(CardModelBuilderTest, SecondCardsVerificationPortAndTransferRelays) {
    BuiltModel m;
    m.addFile("attenpio.dcf", 3, 1);
    m.add(dcftest::readCardFile("attenpio.dcf"), 2, 0, {}, true);
    EXPECT_EQ(m.parallelIOs.size(), 4u);
    EXPECT_EQ(m.verifyOutput.portIndex, 3); // the card loaded later
    EXPECT_EQ(m.parallelIOs[3].moduleIndex, 0);
    EXPECT_TRUE(m.connection("2!K1#0").transfer);
    EXPECT_FALSE(m.connection("3!K1#0").transfer);
    EXPECT_FALSE(m.connection("2!K2").transfer);
}

// Channel names carry the name of their relay, as in 4!SW1_COM, which keeps the X channels of
// SW2_1 and SW2_2 apart. The coils are 0, 8 and 9, with a gap after SW1.
TEST(CardModelBuilderTest, TemplateCard) {
    BuiltModel m;
    m.add(dcftest::readCardFile("template.dcf"), 4, 0, {{0x101, 0x102}});
    EXPECT_EQ(m.connectionNames(), (Names{"4!SW1", "4!SW2_1", "4!SW2_2"}));
    EXPECT_EQ(m.channelNames(), (Names{"4!SW1_COM", "4!SW1_NC", "4!SW1_NO", "4!SW2_1_X", "4!SW2_1_Y",
                                       "4!SW2_2_X", "4!SW2_2_Z"}));
    const path::BaseConnection& sw1 = m.connection("4!SW1");
    EXPECT_EQ(sw1.normallyClosed, (std::vector<bool>{false, true}));
    EXPECT_TRUE(m.channel("4!SW1_NO").IsAvailable());
    EXPECT_FALSE(m.channel("4!SW2_1_Y").IsAvailable());
    EXPECT_EQ(m.channel("4!SW1_NO").characteristicsIndex, 0);
    EXPECT_EQ(m.images.relayNames, (Names{"4!SW1", "4!SW2_1", "4!SW2_2"}));
    EXPECT_EQ(m.images.relayCoils.at(0),
              (std::map<std::string, std::int32_t>{{"SW1", 0}, {"SW2_1", 8}, {"SW2_2", 9}}));
    // SW1 rests at 0 although its second throw is normally closed, unlike T in RelayEdgeCases,
    // whose single throw is normally closed and which rests at 1.
    EXPECT_EQ(m.images.open.at(0).words, (Words{0}));
}

// All three connections of X are dropped: the first two lack a usable common, and the throws of
// the third name OC or nothing. OC thus counts as no channel.
TEST(CardModelBuilderTest, RelayEdgeCases) {
    BuiltModel m;
    m.add(dcftest::readCardText(dcftest::root(R"(<relays>
        <relay name="X"><connection><common>OC</common><throw bitOffset="0">A</throw></connection>
                        <connection><throw bitOffset="0">A</throw></connection>
                        <connection><common>A</common><throw>OC</throw><throw/></connection></relay>
        <relay name="C"><connection><common>A</common><throw bitOffset="1">B</throw>
                        <throw bitOffset="1" complementOffset="7">D</throw></connection></relay>
        <relay name="M"><connection><common>A</common><throw bitOffset="4">B</throw><throw bitOffset="5">D</throw>
                        <throw bitOffset="4">E</throw></connection></relay>
        <relay name="Zshared"><connection><common>E</common><throw bitOffset="40">F</throw></connection></relay>
        <relay name="Ashared"><connection><common>E</common><throw bitOffset="40">G</throw></connection></relay>
        <relay name="Ashared"><connection><common>E</common><throw bitOffset="41">H</throw></connection></relay>
        <relay name="T"><connection><common>E</common><throw bitOffset="60" type="NC">I</throw></connection></relay>
      </relays>)")),
          1, 0);
    // A mutually exclusive relay needs a common, and a connection needs a throw that joins a channel.
    EXPECT_EQ(m.connectionNames(), (Names{"1!C", "1!M", "1!Zshared", "1!Ashared", "1!Ashared", "1!T"}));
    // The first throw of C has no complement; -1 holds its place so that 7 stays aligned with the
    // second throw.
    EXPECT_EQ(m.connection("1!C").complementBits, (std::vector<std::int32_t>{-1, 7}));
    // X (no connection but a coil), C and M (coils 4, 5, 4) are listed only when the map names their coil;
    // a coil two relays share is listed under the name that sorts first; the first entry of a name stays.
    EXPECT_EQ(m.images.relayCoils.at(0),
              (std::map<std::string, std::int32_t>{
                  {"Ashared", 40}, {"C", 1}, {"T", 60}, {"X", 0}, {"Zshared", 40}}));
    EXPECT_EQ(m.images.relayComplementCoils.at(0), (std::map<std::string, std::int32_t>{{"C", 7}}));
    // The order follows coils 0, 1, 40 and 60. Coil 41 is missing because the second Ashared has
    // no entry of its own in the coil map.
    EXPECT_EQ(m.images.relayNames, (Names{"1!X", "1!C", "1!Ashared", "1!T"}));
    // Coil 60 is normally closed and active high: 1 while open.
    EXPECT_EQ(m.images.open.at(0).words, (Words{0x80, 0x10000000}));
    // Coil 60 falls in word 1 at bit 60 - 32 = 28, which is 0x10000000. In word 0, 0x80 is bit 7,
    // the complement of C, which is 1 while C is open.
    EXPECT_EQ(m.images.openHigh.at(0).words, (Words{0x80, 0x10000000}));
}

} // namespace
