#pragma once
// The product's attenuator item: one property, the attenuation in dB that its relays select.
#include <cstdint>

#include "core/capabilities/PropertyBinding.h"

class LibSwitchAttenuator {
public:
    LibSwitchAttenuator()
        : Setting{this, &LibSwitchAttenuator::get_Setting, &LibSwitchAttenuator::put_Setting} {}
    virtual ~LibSwitchAttenuator() = default;
    LibSwitchAttenuator(const LibSwitchAttenuator&) = delete;
    LibSwitchAttenuator& operator=(const LibSwitchAttenuator&) = delete;

    virtual std::int32_t get_Setting(double& val) = 0;
    virtual std::int32_t put_Setting(double val) = 0;

    PropertyBinding<LibSwitchAttenuator, double> Setting;
};
