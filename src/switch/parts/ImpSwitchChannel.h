#pragma once
// One channel of the channel collection: a channel or multi-wire channel of the routing model. It
// keeps no flag of its own: every flag lives in the routing channel, so a change is seen at once by
// routing, and the ratings are read from the switch model's channel definitions at each call.
#include <cstdint>
#include <string>

#include "core/capabilities/PropertyBinding.h"
#include "switch/parts/LibSwitchChannel.h"

class ImpZeltoInherent;
struct ChannelDefinition;
namespace path {
class Channel;
}

class ImpSwitchChannel : public LibSwitchChannel, public LibSwitchChannelCharacteristics {
public:
    // The channel belongs to the routing model.
    ImpSwitchChannel(ImpZeltoInherent* core, std::string name, path::Channel* channel);

    std::int32_t get_IsConfigurationChannel(bool& val) override;
    // Only later routes see the change: paths already made stay.
    std::int32_t put_IsConfigurationChannel(bool value) override;
    std::int32_t get_IsSourceChannel(bool& val) override;
    std::int32_t put_IsSourceChannel(bool value) override;
    std::int32_t get_IsScanConfigurationChannel(bool& val);
    std::int32_t get_IsCurrentOnly(bool& val);

    std::int32_t get_ACCurrentCarryMax(double& val) override;
    std::int32_t get_ACCurrentSwitchingMax(double& val) override;
    std::int32_t get_ACPowerCarryMax(double& val) override;
    std::int32_t get_ACPowerSwitchingMax(double& val) override;
    std::int32_t get_ACVoltageMax(double& val) override;
    std::int32_t get_Bandwidth(double& val) override;
    std::int32_t get_Impedance(double& val) override;
    std::int32_t get_DCCurrentCarryMax(double& val) override;
    std::int32_t get_DCCurrentSwitchingMax(double& val) override;
    std::int32_t get_DCPowerCarryMax(double& val) override;
    std::int32_t get_DCPowerSwitchingMax(double& val) override;
    std::int32_t get_DCVoltageMax(double& val) override;
    std::int32_t get_SettlingTime(double& val) override;
    // The routing channel's number of wires, not the definition's wireMode.
    std::int32_t get_WireMode(std::int32_t& val) override;

    PropertyBinding<ImpSwitchChannel, bool> IsScanConfigurationChannel;
    PropertyBinding<ImpSwitchChannel, bool> IsCurrentOnly;
    path::Channel* channel;
    ImpZeltoInherent* core;
    std::string name;
    // Into the switch model's channel-definition table; -1 without a definition.
    std::int32_t characteristicsIndex;

private:
    // A rating of the channel's definition; 0.0 without one.
    std::int32_t rating(std::string_view method, double ChannelDefinition::*field, double& val);
    std::int32_t flag(std::string_view method, bool& val, bool (*read)(const path::Channel&));
};
