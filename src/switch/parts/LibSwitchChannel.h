/*
 * Describes a channel item as two abstract classes that offer their accessors as properties too.
 * An implementation overrides the accessors, and the two constructors tie each property to its
 * accessor on the same object, so the deriving class has no wiring of its own to do. The channel
 * reaches its characteristics through a plain pointer, which has to be set before it is followed.
 */
#pragma once
// The class-compliant channel item: its two writable flags, and its characteristics part with the
// thirteen ratings of its channel definition and its wire mode.
#include <cstdint>

#include "core/capabilities/PropertyBinding.h"

class LibSwitchChannelCharacteristics {
public:
    LibSwitchChannelCharacteristics();
    virtual ~LibSwitchChannelCharacteristics() = default;
    // The bindings are built with this object's address, so a copy's properties would go on
    // reading the original.
    LibSwitchChannelCharacteristics(const LibSwitchChannelCharacteristics&) = delete;
    LibSwitchChannelCharacteristics& operator=(const LibSwitchChannelCharacteristics&) = delete;

    // The rating comes back through val, apart from the returned integer; the getters below follow
    // the same form.
    virtual std::int32_t get_ACCurrentCarryMax(double& val) = 0;
    virtual std::int32_t get_ACCurrentSwitchingMax(double& val) = 0;
    virtual std::int32_t get_ACPowerCarryMax(double& val) = 0;
    virtual std::int32_t get_ACPowerSwitchingMax(double& val) = 0;
    virtual std::int32_t get_ACVoltageMax(double& val) = 0;
    virtual std::int32_t get_Bandwidth(double& val) = 0;
    virtual std::int32_t get_Impedance(double& val) = 0;
    virtual std::int32_t get_DCCurrentCarryMax(double& val) = 0;
    virtual std::int32_t get_DCCurrentSwitchingMax(double& val) = 0;
    virtual std::int32_t get_DCPowerCarryMax(double& val) = 0;
    virtual std::int32_t get_DCPowerSwitchingMax(double& val) = 0;
    virtual std::int32_t get_DCVoltageMax(double& val) = 0;
    virtual std::int32_t get_SettlingTime(double& val) = 0;
    virtual std::int32_t get_WireMode(std::int32_t& val) = 0;

    using Rating = PropertyBinding<LibSwitchChannelCharacteristics, double>;
    Rating ACCurrentCarryMax;
    Rating ACCurrentSwitchingMax;
    Rating ACPowerCarryMax;
    Rating ACPowerSwitchingMax;
    Rating ACVoltageMax;
    Rating Bandwidth;
    Rating Impedance;
    Rating DCCurrentCarryMax;
    Rating DCCurrentSwitchingMax;
    Rating DCPowerCarryMax;
    Rating DCPowerSwitchingMax;
    Rating DCVoltageMax;
    Rating SettlingTime;
    // Not a Rating, because its getter fills an integer where the ratings fill a double.
    PropertyBinding<LibSwitchChannelCharacteristics, std::int32_t> WireMode;
};

class LibSwitchChannel {
public:
    LibSwitchChannel();
    virtual ~LibSwitchChannel() = default;
    LibSwitchChannel(const LibSwitchChannel&) = delete;
    LibSwitchChannel& operator=(const LibSwitchChannel&) = delete;

    virtual std::int32_t get_IsConfigurationChannel(bool& val) = 0;
    virtual std::int32_t put_IsConfigurationChannel(bool value) = 0;
    virtual std::int32_t get_IsSourceChannel(bool& val) = 0;
    virtual std::int32_t put_IsSourceChannel(bool value) = 0;

    // The characteristics part of the same item; set by the collection that builds the item.
    LibSwitchChannelCharacteristics* Characteristics = nullptr;
    // Bound with a getter and a setter, where every property of the characteristics has a getter
    // alone.
    PropertyBinding<LibSwitchChannel, bool> IsConfigurationChannel;
    PropertyBinding<LibSwitchChannel, bool> IsSourceChannel;
};
