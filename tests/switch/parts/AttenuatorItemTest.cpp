// Attenuator settings on a simulated session, where the commanded coils are what the card holds:
// the relay patterns a setting makes in table and in linear mode, the values refused, and the
// settings read back from the relays.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchAttenuators.h"
#include "switch/parts/SimulatedPartsSession.h"

namespace {

constexpr ErrorCode kInvalidValue = errorCode(0x80047010);
// The test card's table attenuator drives coils 4 to 7, its linear one coils 8 to 12.
constexpr std::uint32_t kTableCoils = 0xF0;
// Moves a pattern counted from the attenuator's own first relay to its coils: pattern 0x3 becomes
// 0x30, coils 4 and 5.
constexpr int kTableShift = 4;
constexpr std::uint32_t kLinearCoils = 0x1F00;
constexpr int kLinearShift = 8;

class AttenuatorItemTest : public partstest::SimulatedPartsTest {
protected:
    void SetUp() override { open("(2=attenuators)"); }
    LibSwitchAttenuator& attenuator(const std::string& name) {
        return *driver().attenuatorCollection->Item.get(name);
    }
    // Returns a reference to the first word of the first commanded image, so a test can both
    // preset the coils and see what a setting made of them.
    std::uint32_t& word() {
        return driver().switchState->images.commanded.at(0).words.at(0);
    }
    // Starts from -1, which is no valid setting, so that a get that leaves its argument alone
    // cannot pass for 0 dB.
    double setting(const std::string& name) {
        double val = -1;
        EXPECT_EQ(attenuator(name).Setting.get(val), 0);
        return val;
    }
};

// readBack counts only for accepted values; the rows with code -1 leave it at 0.
struct SettingCase {
    double value;
    std::int32_t code; // -1: refused with 0x80047010
    double readBack;
};

TEST_F(AttenuatorItemTest, TableSettingsMakeTheirMasks) {
    ASSERT_TRUE(static_cast<ImpSwitchAttenuator&>(attenuator("TAB")).IsTableMode());
    const SettingCase cases[] = {
        {30, 0x3, 30},     // no entry within 0.01: 20 then 10, 40 skipped
        {0.005, 0x0, 0},   // the 0 dB entry
        {30.009, 0x3, 30}, // greedy remainder 0.009
        {70, 0x7, 70},     {10, 0x1, 10}, {40.0099, 0x4, 40}, {30.02, -1, 0},
        {5, -1, 0},        {-10, -1, 0},  {80, -1, 0},
    };
    // The relays stand for 10, 20 and 40 dB. For 30.009 the 40 is too large, then 20 and 10 are
    // taken and 0.009 is left, which is within 0.01, so the pattern is 0x3. For 30.02 the rest of
    // 0.02 is too much, and 80 is above the sum of 70. Reading back gives the sum of the relays,
    // 30, and not the value that was asked for.
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.value);
        word() = 0xFFFFFFFF & ~kTableCoils; // every other coil set, to see that only these change
        const Outcome put = outcomeOf([&] { attenuator("TAB").Setting.set(c.value); });
        if (c.code < 0) {
            EXPECT_EQ(put.code, kInvalidValue);
            EXPECT_EQ(word(), 0xFFFFFFFF & ~kTableCoils) << "a refused value changes nothing";
            continue;
        }
        ASSERT_EQ(put.code, 0) << put.text;
        EXPECT_EQ(word() & kTableCoils, static_cast<std::uint32_t>(c.code) << kTableShift);
        EXPECT_EQ(word() & ~kTableCoils, 0xFFFFFFFF & ~kTableCoils);
        EXPECT_EQ(setting("TAB"), c.readBack);
    }
    const Outcome five = outcomeOf([&] { attenuator("TAB").Setting.set(5); });
    EXPECT_EQ(five.text, "Invalid value (5) for method put_Setting, parameter val.");
    // The message shows the value with six significant digits.
    EXPECT_EQ(outcomeOf([&] { attenuator("TAB").Setting.set(12.3456789); }).text,
              "Invalid value (12.3457) for method put_Setting, parameter val.");
}

TEST_F(AttenuatorItemTest, RelayPatternsReadAsTheirSettings) {
    const struct {
        std::uint32_t mask;
        double setting; // negative: 0x8004441B
    } patterns[] = {
        {0x0, 0},  {0x1, 10}, {0x3, 30},
        {0x5, 50}, {0x7, 70}, {0x8, -1}, // the fourth relay is part of no setting
        {0x9, -1},
    };
    // The setting is the sum of the relays that are set, so 0x5 reads as 10 + 40 = 50. One relay
    // outside the table spoils the whole pattern: 0x9 is refused although its lowest relay alone
    // would read as 10.
    for (const auto& p : patterns) {
        SCOPED_TRACE(p.mask);
        word() = p.mask << kTableShift;
        double val = 0;
        const Outcome got = outcomeOf([&] { attenuator("TAB").Setting.get(val); });
        if (p.setting < 0) {
            EXPECT_EQ(got.code, errorCode(0x8004441B));
            EXPECT_EQ(got.text, "Unknown bit pattern set.");
        } else {
            ASSERT_EQ(got.code, 0) << got.text;
            EXPECT_EQ(val, p.setting);
        }
    }
}

TEST_F(AttenuatorItemTest, LinearSettingsRoundToTheNearestCodeWithinFourStepsOfTheRange) {
    ASSERT_FALSE(static_cast<ImpSwitchAttenuator&>(attenuator("LIN")).IsTableMode());
    const SettingCase cases[] = {
        {12.4, 12, 12},
        {12.5, 13, 13},
        {0, 0, 0},
        {31, 31, 31},
        {33, 31, 31},
        {35.4, 31, 31},
        {35.5, -1, 0},
        {-2, 0, 0},
        {-4.6, 0, 0},
        {-5.6, -1, 0},
        {1e300, -1, 0},
        {-1e300, -1, 0},
        {std::numeric_limits<double>::quiet_NaN(), -1, 0},
    };
    // Accepted values beyond the range are set to its nearest end: 33 gives 31 and -2 gives 0. At
    // the top 35.4 is still taken and 35.5 is refused; at the bottom -4.6 is taken and -5.6
    // refused. The huge values and NaN, which fit no integer, have to be refused as well.
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.value);
        word() = 0;
        const Outcome put = outcomeOf([&] { attenuator("LIN").Setting.set(c.value); });
        if (c.code < 0) {
            EXPECT_EQ(put.code, kInvalidValue);
            EXPECT_EQ(word(), 0u);
            continue;
        }
        ASSERT_EQ(put.code, 0) << put.text;
        // The word was cleared before, so comparing all of it also shows that no coil outside the
        // attenuator was set. For 12.5 the code is 13, which makes 0xD00.
        EXPECT_EQ(word(), static_cast<std::uint32_t>(c.code) << kLinearShift);
        EXPECT_EQ(setting("LIN"), c.readBack);
    }
    // Sets the relays without going through a setting, so the 1 + 4 = 5 that is read back must
    // come from the coils and not from a remembered value.
    word() = 0x5u << kLinearShift;
    EXPECT_EQ(setting("LIN"), 5) << "relays 0 and 2";
    EXPECT_EQ(word() & ~kLinearCoils, 0u);
}

} // namespace
