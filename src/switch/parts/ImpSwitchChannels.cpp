#include "switch/parts/ImpSwitchChannels.h"

#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"

void ImpSwitchChannels::Build() {
    const SwitchTopology& topology = *switchOf(core).switchState->topology;
    items.reserve(topology.baseChannels.size() + topology.metaChannels.size());
    for (const auto& [name, channel] : topology.baseChannels)
        items.append(std::make_unique<ImpSwitchChannel>(core, channel->name, channel.get()));
    for (const auto& [name, channel] : topology.metaChannels)
        items.append(std::make_unique<ImpSwitchChannel>(core, channel->name, channel.get()));
}
