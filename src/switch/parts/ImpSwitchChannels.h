#pragma once
// The channel collection: one item per channel and multi-wire channel of the routing model.
#include <string>

#include "switch/parts/ImpSwitchChannel.h"
#include "switch/parts/ItemCollection.h"
#include "switch/parts/LibSwitchChannels.h"

class ImpSwitchChannels : public ItemCollection<LibSwitchChannels, ImpSwitchChannel> {
public:
    explicit ImpSwitchChannels(ImpZeltoInherent* core);

    // Base channels in name order, then multi-wire channels in name order. Sends nothing.
    void Build();
    // The names of the routing model's channels, base channels first, each kind in name order;
    // read from the model, not from the items, so a closed session lists nothing.
    void GetNameList(std::string& out) const;
};
