/*
 * Serves a channel's flags, wire mode and ratings, running the calls through frame::run with the
 * connected requirement. Flags are read from and written to the routing channel directly, while
 * ratings come from the switch model's definition table, by an index taken once at construction.
 * The flag getters share a helper that takes a small reader function, the rating getters one that
 * takes a pointer to the wanted field.
 */
#include "switch/parts/ImpSwitchChannel.h"

#include "core/frame/MethodFrame.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/routing/Channel.h"

namespace {

constexpr frame::MethodSpec connected(std::string_view name) {
    return {name, frame::kConnected};
}

} // namespace

// channel must not be null, as its characteristics index is read right here. Both bindings get a
// getter of this object and a null setter.
ImpSwitchChannel::ImpSwitchChannel(ImpZeltoInherent* core, std::string name, path::Channel* channel)
    : IsScanConfigurationChannel{this, &ImpSwitchChannel::get_IsScanConfigurationChannel, nullptr},
      IsCurrentOnly{this, &ImpSwitchChannel::get_IsCurrentOnly, nullptr}, channel(channel), core(core),
      name(std::move(name)), characteristicsIndex(channel->GetCharacteristicsIndex()) {}

// read is a plain function pointer, so the lambdas passed in cannot capture anything and are
// handed the routing channel as their argument.
std::int32_t ImpSwitchChannel::flag(std::string_view method, bool& val, bool (*read)(const path::Channel&)) {
    return frame::run(*core, connected(method), {}, [&] { val = read(*channel); });
}

std::int32_t ImpSwitchChannel::get_IsConfigurationChannel(bool& val) {
    return flag("ImpSwitchChannel::get_IsConfigurationChannel", val,
                [](const path::Channel& c) { return !c.IsAvailable(); });
}

// The sense is inverted: true makes the channel unavailable in the routing model, hence the
// negation here and in the getter.
std::int32_t ImpSwitchChannel::put_IsConfigurationChannel(bool value) {
    return frame::run(*core, connected("ImpSwitchChannel::put_IsConfigurationChannel"), {{"value", value}},
                      [&] { channel->SetAvailable(!value); });
}

std::int32_t ImpSwitchChannel::get_IsSourceChannel(bool& val) {
    return flag("ImpSwitchChannel::get_IsSourceChannel", val,
                [](const path::Channel& c) { return c.IsSource(); });
}

std::int32_t ImpSwitchChannel::put_IsSourceChannel(bool value) {
    return frame::run(*core, connected("ImpSwitchChannel::put_IsSourceChannel"), {{"value", value}},
                      [&] { channel->SetSource(value); });
}

std::int32_t ImpSwitchChannel::get_IsScanConfigurationChannel(bool& val) {
    return flag("ImpSwitchChannel::get_IsScanConfigurationChannel", val,
                [](const path::Channel& c) { return !c.IsScanAvailable(); });
}

std::int32_t ImpSwitchChannel::get_IsCurrentOnly(bool& val) {
    return flag("ImpSwitchChannel::get_IsCurrentOnly", val,
                [](const path::Channel& c) { return c.IsCurrentOnly(); });
}

std::int32_t ImpSwitchChannel::get_WireMode(std::int32_t& val) {
    return frame::run(*core, connected("ImpSwitchChannel::get_WireMode"), {},
                      [&] { val = channel->GetWireMode(); });
}

std::int32_t ImpSwitchChannel::rating(std::string_view method, double ChannelDefinition::*field,
                                      double& val) {
    return frame::run(*core, connected(method), {}, [&] {
        // The table of the model at the time of the call: an index beyond it reads as no definition.
        const std::vector<ChannelDefinition>& table = switchOf(core).switchState->channelDefinitions;
        // The sign is tested before the cast, since -1 would become a huge size_t. With three
        // definitions the indexes 0 to 2 are known; -1 and 3 give 0.0, and no error is raised for
        // them here.
        const bool known =
            characteristicsIndex >= 0 && static_cast<std::size_t>(characteristicsIndex) < table.size();
        val = known ? table[static_cast<std::size_t>(characteristicsIndex)].*field : 0.0;
    });
}

// The ratings in the order of the definition record.
#define ZELTO_CHANNEL_RATING(Getter, field)                                                                  \
    std::int32_t ImpSwitchChannel::Getter(double& val) {                                                     \
        return rating("ImpSwitchChannel::" #Getter, &ChannelDefinition::field, val);                         \
    }
// This line makes get_ACCurrentCarryMax, which passes its own qualified name and
// &ChannelDefinition::acCurrentCarryMax to rating. The name is built from the getter, so the two
// cannot drift apart, but a wrong field of type double would still compile.
ZELTO_CHANNEL_RATING(get_ACCurrentCarryMax, acCurrentCarryMax)
ZELTO_CHANNEL_RATING(get_ACCurrentSwitchingMax, acCurrentSwitchingMax)
ZELTO_CHANNEL_RATING(get_ACPowerCarryMax, acPowerCarryMax)
ZELTO_CHANNEL_RATING(get_ACPowerSwitchingMax, acPowerSwitchingMax)
ZELTO_CHANNEL_RATING(get_ACVoltageMax, acVoltageMax)
ZELTO_CHANNEL_RATING(get_Bandwidth, bandwidth)
ZELTO_CHANNEL_RATING(get_Impedance, impedance)
ZELTO_CHANNEL_RATING(get_DCCurrentCarryMax, dcCurrentCarryMax)
ZELTO_CHANNEL_RATING(get_DCCurrentSwitchingMax, dcCurrentSwitchingMax)
ZELTO_CHANNEL_RATING(get_DCPowerCarryMax, dcPowerCarryMax)
ZELTO_CHANNEL_RATING(get_DCPowerSwitchingMax, dcPowerSwitchingMax)
ZELTO_CHANNEL_RATING(get_DCVoltageMax, dcVoltageMax)
ZELTO_CHANNEL_RATING(get_SettlingTime, settlingTime)
#undef ZELTO_CHANNEL_RATING
