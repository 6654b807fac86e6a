/*
 * Checks how channel references are resolved to names and how a template card becomes concrete
 * relays. Each template test passes lists of relay identifiers, one list per board and one entry
 * per position, to instantiateTemplate and then compares relay names, coil offsets and channel
 * names. TemplateCard keeps the parsed card together with the two output vectors, so each case
 * starts from a new one.
 */
#include <gtest/gtest.h>

#include "switch/model/CardFamilies.h"
#include "switch/model/ChannelNames.h"
#include "switch/model/DcfTestSupport.h"
#include "switch/model/TemplateInstantiation.h"

namespace {

TEST(ChannelNamesTest, References) {
    struct Case {
        const char* q;
        const char* r;
        const char* expected;
    } cases[] = {
        {"5!", "X", "5!X"},
        {"", "X", "X"},
        {"5!", "_com_X", "X"},
        {"5!", "_com_", ""},
        {"5!", "_prev_X", "4!X"},
        {"5!", "_next_X", "6!X"},
        {"", "_prev_X", "_prev_X"},
        {"!", "_next_X", "!_next_X"},
        {"10!", "_next__com_X", "11!_com_X"},
        {"5!", "a_com_X", "5!a_com_X"},
        {"305!", "_prev_R1", "304!R1"},
        {"0!", "_prev_X", "-1!X"},
    };
    // A leading "_com_" drops the qualifier, while "_prev_" and "_next_" move its number by one.
    // Just one marker is resolved: "_next__com_X" under "10!" gives "11!_com_X". A marker that is
    // not at the start is ordinary text, and a qualifier without a number leaves "_prev_" and
    // "_next_" in the name.
    for (const auto& c : cases)
        EXPECT_EQ(resolveChannelName(c.q, c.r), c.expected) << c.q << " " << c.r;
    EXPECT_EQ(neighbourQualifier("5!", -1), "4!");
    EXPECT_EQ(neighbourQualifier("10!", +1), "11!");
    // Only the first run of digits is changed, and it may grow: 9 becomes 10 while the 7 stays.
    EXPECT_EQ(neighbourQualifier("a9b7!", +1), "a10b7!");
    // Without digits there is no neighbour, which is reported as an empty string.
    EXPECT_EQ(neighbourQualifier("ab!", +1), "");
}

// The template test card with the relay identifiers a card reports.
struct TemplateCard {
    DcfCard card = dcftest::readCardFile("template.dcf");
    std::vector<DcfRelay> relays;
    std::vector<DcfChannel> channels;

    void instantiate(const RelayIdBoards& ids, bool objectProtocol = false,
                     const std::string& model = "TPL-16") {
        instantiateTemplate(relays, channels, ids, card.module.relayDefinitionRemaps,
                            card.definitions.relayDefinitions, card.module.portRemaps, objectProtocol, model);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& r : relays)
            n.push_back(r.name);
        return n;
    }
    // Takes the first throw of the first connection as the mark of where a relay was placed. at()
    // throws if a relay has none, so every relay needs at least one throw here.
    std::vector<std::int32_t> firstCoils() const {
        std::vector<std::int32_t> c;
        for (const auto& r : relays)
            c.push_back(r.connections.at(0).throws.at(0).bitOffset);
        return c;
    }
};

// These are keys into the relayDefinitionRemaps of the template card. An identifier of 0 in a list
// makes no relay.
constexpr std::int32_t kSpdt = 0x101;
constexpr std::int32_t kPair = 0x102;
constexpr std::int32_t kUnknown = 0x1ff; // remapped to a definition that does not exist

TEST(TemplateInstantiationTest, OneBoard) {
    TemplateCard t;
    // Position 3 is remapped to 5 and so shares its name with position 5.
    t.instantiate({{kSpdt, kPair, 0, kSpdt, kUnknown, kSpdt}});
    // Position 1 holds a pair and gives SW2_1 and SW2_2. Positions 3 and 5 both end up as number
    // 6, so they are told apart by _1 and _2. The empty position 2 and the unknown identifier at 4
    // give nothing.
    EXPECT_EQ(t.names(), (std::vector<std::string>{"SW1", "SW2_1", "SW2_2", "SW6_1", "SW6_2"}));
    // Each position has a block of 8 coils. The remap changes the name but not the coils: position
    // 3 is called SW6_1 yet starts at 3 * 8 = 24.
    EXPECT_EQ(t.firstCoils(), (std::vector<std::int32_t>{0, 8, 8 + 1, 24, 40}));

    const DcfRelay& sw1 = t.relays[0];
    EXPECT_EQ(sw1.connections[0].common, "SW1_COM");
    EXPECT_EQ(sw1.connections[0].throws[1].channel, "SW1_NC");
    EXPECT_EQ(sw1.connections[0].throws[1].type, kThrowNormallyClosed);
    // Definition channels follow each instantiated relay under its local names; names no
    // definition channel carries (Y, Z of the pair) are renamed but add no channel record.
    std::vector<std::string> channelNames;
    for (const auto& c : t.channels)
        channelNames.push_back(c.name);
    EXPECT_EQ(channelNames,
              (std::vector<std::string>{"SW1_COM", "SW1_NO", "SW1_NC", "SW2_1_X", "SW2_2_X", "SW6_1_COM",
                                        "SW6_1_NO", "SW6_1_NC", "SW6_2_COM", "SW6_2_NO", "SW6_2_NC"}));
    EXPECT_EQ(t.channels[0].channelDefinitionID, "tc");
    EXPECT_FALSE(t.channels[0].isConfiguration);
}

TEST(TemplateInstantiationTest, PositionsBeyondTwelveAndSeveralBoards) {
    TemplateCard wide;
    wide.instantiate({std::vector<std::int32_t>(14, kSpdt)});
    // Only the first 12 of the 14 positions are used, the last one starting at 11 * 8 = 88.
    ASSERT_EQ(wide.relays.size(), 12u);
    EXPECT_EQ(wide.relays.back().name, "SW12");
    EXPECT_EQ(wide.relays.back().connections[0].throws[0].bitOffset, 88);

    TemplateCard boards;
    boards.instantiate({{kSpdt}, {kSpdt, kSpdt}});
    // With several boards the name is board, then position, so SW2_1 is here the first position of
    // board 2. With one board the same name meant the first relay of position 2.
    EXPECT_EQ(boards.names(), (std::vector<std::string>{"SW1_1", "SW2_1", "SW2_2"}));
    // The second board starts at coil 128, and its second position at 128 + 8 = 136.
    EXPECT_EQ(boards.firstCoils(), (std::vector<std::int32_t>{0, 128, 136}));
}

TEST(TemplateInstantiationTest, SecondFamilyBaseRules) {
    struct Case {
        std::string model;
        bool objectProtocol;
        std::vector<std::int32_t> coils;
    } cases[] = {
        {kReversedPositionsModel, true, {16, 8, 0}}, // positions counted from the other end
        {kPackedPositionsModel, true, {16, 17, 18}}, // packed into the last position's block
        {kPackedPositionsModel, false, {0, 8, 16}},  // only on object-protocol cards
        {"TOV-1000", true, {0, 8, 16}},
    };
    for (const auto& c : cases) {
        TemplateCard t;
        // With three positions the last block starts at 2 * 8 = 16. The reversed model counts down
        // from there in steps of 8, the packed one counts up from there in steps of 1.
        t.instantiate({{kSpdt, kSpdt, kSpdt}}, c.objectProtocol, c.model);
        EXPECT_EQ(t.firstCoils(), c.coils) << c.model;
    }
    // Thirteen positions on the packed model: position i starts at coil i - 1, so position 0 has none.
    TemplateCard packed;
    packed.instantiate({std::vector<std::int32_t>(13, kSpdt)}, true,
                       std::string(kPackedPositionsModel) + "-B");
    // Position 0 would start at coil -1 and is dropped, so twelve relays from thirteen positions
    // means that the last position is kept. The "-B" shows that a longer model name gets the
    // packed rule too.
    ASSERT_EQ(packed.relays.size(), 12u);
    EXPECT_EQ(packed.relays.front().name, "SW2");
    EXPECT_EQ(packed.firstCoils().front(), 0);
}

TEST(TemplateInstantiationTest, LatchingAndComplementCoilsMove) {
    DcfCard card = dcftest::readCardText(dcftest::root(R"(
      <relayDefinitionRemaps><relayDefinitionRemap key="7" relayDefinitionID="latch"/></relayDefinitionRemaps>
      <relayDefinitions><relayDefinition id="latch"><relay name="L"><latchingReset bitOffset="3"/>
        <connection><common></common><throw complementOffset="2">OC</throw></connection>
      </relay></relayDefinition></relayDefinitions>)"));
    std::vector<DcfRelay> relays;
    std::vector<DcfChannel> channels;
    instantiateTemplate(relays, channels, {{0, 7}}, card.module.relayDefinitionRemaps,
                        card.definitions.relayDefinitions, {}, false, "");
    ASSERT_EQ(relays.size(), 1u);
    EXPECT_EQ(relays[0].name, "SW2");
    // Position 1 moves the coils by 8, so the reset goes from 3 to 11 and the complement from 2 to
    // 10.
    EXPECT_EQ(relays[0].latchingResetBitOffset, 11);
    const DcfThrow& t = relays[0].connections[0].throws[0];
    // The definition gives no bitOffset. The -1 that marks this must not be moved along, or it
    // would become coil 7.
    EXPECT_EQ(t.bitOffset, -1);
    EXPECT_EQ(t.complementOffset, 10);
    EXPECT_EQ(t.channel, "SW2_OC");
    // An empty common is renamed like the others, which leaves the bare relay name and its
    // separator.
    EXPECT_EQ(relays[0].connections[0].common, "SW2_");
}

} // namespace
