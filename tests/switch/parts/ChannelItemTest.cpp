// Channel items on simulated sessions: the ratings of their channel definitions, the wire mode and
// current-only flag of multi-wire channels, and the configuration and source flags, which change
// what routing allows until a reset brings back the definition's values.
#include <gtest/gtest.h>

#include <string>

#include "core/capabilities/zeltoInherentCapabilityUtility.h"
#include "switch/driver/LibSwitchPath.h"
#include "switch/parts/ImpSwitchChannels.h"
#include "switch/parts/SimulatedPartsSession.h"

namespace {

// Looks up channel items on one simulated card and reads or writes their properties, then checks
// through the session's path object how routing reacts. Items and path object belong to the same
// session, so a flag set on a channel affects the next Connect. Each test opens its card first,
// because a look-up without a connected session fails.
class ChannelItemTest : public partstest::SimulatedPartsTest {
protected:
    // Hides the base method and always puts the card in slot 2, which is why paths read "2!R2".
    // With a single card, the tests can name channels without the slot.
    void open(const std::string& card) { SimulatedPartsTest::open("(2=" + card + ")"); }
    // The cast is unchecked and relies on the collection holding ImpSwitchChannel items. An
    // unknown name throws from the look-up.
    ImpSwitchChannel& channel(const std::string& name) {
        return *static_cast<ImpSwitchChannel*>(driver().channels().Item.get(name));
    }
    bool read(const PropertyBinding<LibSwitchChannel, bool>& binding) {
        bool val = false;
        EXPECT_EQ(binding.get(val), 0);
        return val;
    }
    // The owning class is part of a binding's type, so properties declared on the implementation
    // class need an overload of their own.
    bool read(const PropertyBinding<ImpSwitchChannel, bool>& binding) {
        bool val = false;
        EXPECT_EQ(binding.get(val), 0);
        return val;
    }
    // A failed read is recorded and then returns -1, which matches no wire count expected below.
    std::int32_t wireMode(ImpSwitchChannel& c) {
        std::int32_t val = -1;
        EXPECT_EQ(c.Characteristics->WireMode.get(val), 0);
        return val;
    }
    LibSwitchPath& path() { return session.path(); }
};

TEST_F(ChannelItemTest, RatingsComeFromTheChannelDefinitionByPosition) {
    open("attenuators");
    using C = LibSwitchChannelCharacteristics;
    // Pointers to members let one loop read the same rating from two channels. The expected values
    // all differ, so a rating wired to the wrong field is noticed: ACPowerCarryMax must give 3,
    // and a mix-up with ACPowerSwitchingMax would give 4.
    const struct {
        C::Rating C::*rating;
        double rf; // the definition gives field n the value n, bandwidth and impedance aside
    } ratings[] = {
        {&C::ACCurrentCarryMax, 1},   {&C::ACCurrentSwitchingMax, 2}, {&C::ACPowerCarryMax, 3},
        {&C::ACPowerSwitchingMax, 4}, {&C::ACVoltageMax, 5},          {&C::Bandwidth, 1e9},
        {&C::Impedance, 50},          {&C::DCCurrentCarryMax, 8},     {&C::DCCurrentSwitchingMax, 9},
        {&C::DCPowerCarryMax, 10},    {&C::DCPowerSwitchingMax, 11},  {&C::DCVoltageMax, 12},
        {&C::SettlingTime, 0.013},
    };
    C& rf = *channel("RF").Characteristics;
    C& out = *channel("OUT").Characteristics;
    for (std::size_t i = 0; i < std::size(ratings); ++i) {
        double val = -1;
        EXPECT_EQ((rf.*ratings[i].rating).get(val), 0);
        EXPECT_EQ(val, ratings[i].rf) << "rating " << i;
        EXPECT_EQ((out.*ratings[i].rating).get(val), 0);
        EXPECT_EQ(val, 0.0) << "rating " << i << " of a channel without definition";
        EXPECT_TRUE((rf.*ratings[i].rating).readOnly());
    }
    EXPECT_EQ(wireMode(channel("RF")), 1) << "the routing channel's wires, not the definition's wireMode";
    EXPECT_FALSE(read(channel("OUT").IsCurrentOnly));
}

TEST_F(ChannelItemTest, MultiWireChannelsAnswerFromTheirMembers) {
    open("attenpio");
    ImpSwitchChannel& out = channel("OUT");
    EXPECT_EQ(wireMode(out), 2);
    EXPECT_TRUE(read(out.IsCurrentOnly));
    EXPECT_FALSE(read(channel("A").IsCurrentOnly));
    double dcVoltage = 0;
    ASSERT_EQ(out.Characteristics->DCVoltageMax.get(dcVoltage), 0);
    EXPECT_EQ(dcVoltage, 60) << "the first member's definition";

    // A bundle is a configuration channel as soon as one member is; writing reaches every member.
    EXPECT_FALSE(read(out.IsConfigurationChannel));
    EXPECT_TRUE(read(channel("A").IsConfigurationChannel));
    // Written on the bundle and read back on both wires, since OUT stands for OUTH and OUTL.
    ASSERT_EQ(out.IsSourceChannel.set(true), 0);
    EXPECT_TRUE(read(channel("OUTH").IsSourceChannel));
    EXPECT_TRUE(read(channel("OUTL").IsSourceChannel));
    // The opposite direction: one member is enough to make OUT answer true, while the write does
    // not spread to OUTH.
    ASSERT_EQ(channel("OUTL").IsConfigurationChannel.set(true), 0);
    EXPECT_TRUE(read(out.IsConfigurationChannel));
    EXPECT_FALSE(read(channel("OUTH").IsConfigurationChannel));
}

TEST_F(ChannelItemTest, FlagsChangeWhatRoutingAllowsUntilAReset) {
    open("matrix");
    EXPECT_FALSE(read(channel("R1").IsConfigurationChannel));
    EXPECT_FALSE(read(channel("R1").IsScanConfigurationChannel));

    ASSERT_EQ(channel("R1").IsConfigurationChannel.set(true), 0);
    EXPECT_TRUE(read(channel("R1").IsConfigurationChannel));
    EXPECT_EQ(outcomeOf([&] { path().Connect("R1", "C1"); }).code, errorCode(0x80042009))
        << "a configuration channel cannot end a path";

    // Both ends have to be sources for the refusal. R2 stays a source in the connection to C3
    // below, which succeeds because C3 is not one.
    ASSERT_EQ(channel("R2").IsSourceChannel.set(true), 0);
    ASSERT_EQ(channel("C2").IsSourceChannel.set(true), 0);
    EXPECT_EQ(outcomeOf([&] { path().Connect("R2", "C2"); }).code, errorCode(0x8004200B))
        << "two sources cannot be joined";
    EXPECT_EQ(path().Connect("R2", "C3"), 0);

    // The path made stays when its end becomes a configuration channel.
    ASSERT_EQ(channel("C3").IsConfigurationChannel.set(true), 0);
    EXPECT_EQ(path().GetPath("R2", "C3"), "2!R2->2!C3");

    // Reset has to undo flags set on several channels, including C3, which was changed while it
    // ended a path.
    ASSERT_EQ(session.lib->Utility->Reset(), 0);
    EXPECT_FALSE(read(channel("R1").IsConfigurationChannel));
    EXPECT_FALSE(read(channel("R2").IsSourceChannel));
    EXPECT_FALSE(read(channel("C3").IsConfigurationChannel));
    // These are the two pairs refused earlier. Connecting them shows that routing itself follows
    // the restored flags and not just the getters.
    EXPECT_EQ(path().Connect("R1", "C1"), 0);
    EXPECT_EQ(path().Connect("R2", "C2"), 0);
}

} // namespace
