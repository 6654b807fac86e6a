/*
 * Connects the properties of a channel item and of its characteristics part to their virtual
 * accessors, so that a use of a property ends in the deriving class's override.
 */
#include "switch/parts/LibSwitchChannel.h"

namespace {

using C = LibSwitchChannelCharacteristics;

// The null third value stands where a setter would go, which leaves a rating readable only.
C::Rating rating(C* owner, std::int32_t (C::*getter)(double&)) {
    return {owner, getter, nullptr};
}

} // namespace

// Only the addresses of the getters are taken here: they are pure virtual, so none may be called
// until the deriving object has been constructed.
LibSwitchChannelCharacteristics::LibSwitchChannelCharacteristics()
    : ACCurrentCarryMax(rating(this, &C::get_ACCurrentCarryMax)),
      ACCurrentSwitchingMax(rating(this, &C::get_ACCurrentSwitchingMax)),
      ACPowerCarryMax(rating(this, &C::get_ACPowerCarryMax)),
      ACPowerSwitchingMax(rating(this, &C::get_ACPowerSwitchingMax)),
      ACVoltageMax(rating(this, &C::get_ACVoltageMax)), Bandwidth(rating(this, &C::get_Bandwidth)),
      Impedance(rating(this, &C::get_Impedance)), DCCurrentCarryMax(rating(this, &C::get_DCCurrentCarryMax)),
      DCCurrentSwitchingMax(rating(this, &C::get_DCCurrentSwitchingMax)),
      DCPowerCarryMax(rating(this, &C::get_DCPowerCarryMax)),
      DCPowerSwitchingMax(rating(this, &C::get_DCPowerSwitchingMax)),
      DCVoltageMax(rating(this, &C::get_DCVoltageMax)),
      SettlingTime(rating(this, &C::get_SettlingTime)), WireMode{this, &C::get_WireMode, nullptr} {}

LibSwitchChannel::LibSwitchChannel()
    : IsConfigurationChannel{this, &LibSwitchChannel::get_IsConfigurationChannel,
                             &LibSwitchChannel::put_IsConfigurationChannel},
      IsSourceChannel{this, &LibSwitchChannel::get_IsSourceChannel, &LibSwitchChannel::put_IsSourceChannel} {}
