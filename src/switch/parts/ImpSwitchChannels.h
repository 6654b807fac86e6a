#pragma once
// The channel collection: one item per channel and multi-wire channel of the routing model.
#include "switch/parts/ImpSwitchChannel.h"
#include "switch/parts/ItemList.h"
#include "switch/parts/LibSwitchChannels.h"

class ImpSwitchChannels : public LibSwitchChannels {
public:
    explicit ImpSwitchChannels(ImpZeltoInherent* core) : core(core) {}

    // Base channels in name order, then multi-wire channels in name order. Sends nothing.
    void Build();

    ImpZeltoInherent* core;
    ItemList<ImpSwitchChannel> items;
};
