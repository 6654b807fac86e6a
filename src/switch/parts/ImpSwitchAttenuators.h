#pragma once
// The attenuator collection: one item per attenuator record of the switch model.
#include "switch/parts/ImpSwitchAttenuator.h"
#include "switch/parts/ItemList.h"
#include "switch/parts/LibSwitchAttenuators.h"

class ImpSwitchAttenuators : public LibSwitchAttenuators {
public:
    explicit ImpSwitchAttenuators(ImpZeltoInherent* core) : core(core) {}

    ImpZeltoInherent* core;
    ItemList<ImpSwitchAttenuator> items;
};
