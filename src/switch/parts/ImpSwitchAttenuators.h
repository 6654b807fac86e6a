#pragma once
// The attenuator collection: one item per attenuator record of the switch model.
#include "switch/parts/ImpSwitchAttenuator.h"
#include "switch/parts/ItemCollection.h"
#include "switch/parts/LibSwitchAttenuators.h"

class ImpSwitchAttenuators : public ItemCollection<LibSwitchAttenuators, ImpSwitchAttenuator> {
public:
    explicit ImpSwitchAttenuators(ImpZeltoInherent* core);
};
