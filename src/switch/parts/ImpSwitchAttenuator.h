#pragma once
// One attenuator of the attenuator collection, built from the switch model's record.
#include "switch/model/ModelTables.h"

class ImpZeltoInherent;

class ImpSwitchAttenuator {
public:
    ImpSwitchAttenuator(ImpZeltoInherent* core, AttenuatorEntry entry)
        : core(core), entry(std::move(entry)) {}
    virtual ~ImpSwitchAttenuator() = default;
    // The Setting property comes with the attenuator part's own files.

    ImpZeltoInherent* core;
    AttenuatorEntry entry;
};
