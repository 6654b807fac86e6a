#pragma once
// Characteristics of one kind of channel, in the units the module definition gives them. The channel
// objects read the first thirteen values by position, so the field order is part of the contract.
#include <cstdint>

struct ChannelDefinition {
    double acCurrentCarryMax = 0.0;
    double acCurrentSwitchingMax = 0.0;
    double acPowerCarryMax = 0.0;
    double acPowerSwitchingMax = 0.0;
    double acVoltageMax = 0.0;
    double bandwidth = 0.0;
    double impedance = 0.0;
    double dcCurrentCarryMax = 0.0;
    double dcCurrentSwitchingMax = 0.0;
    double dcPowerCarryMax = 0.0;
    double dcPowerSwitchingMax = 0.0;
    double dcVoltageMax = 0.0;
    double settlingTime = 0.0;
    std::int32_t wireMode = 0;

    bool operator==(const ChannelDefinition&) const = default;
};
