/*
 * Turns the routing model's channels into collection items and into a comma-separated list of
 * names. Build and GetNameList walk the same two maps of the topology, base channels before
 * multi-wire ones, so items and names come in the same order. Build needs a topology to be
 * present, while GetNameList reads it afresh on every call and accepts that there is none.
 */
#include "switch/parts/ImpSwitchChannels.h"

#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"

namespace {

constexpr collection::MethodNames kNames{"ImpSwitchChannels::get_Item", "ImpSwitchChannels::get_Name",
                                         "ImpSwitchChannels::get_Count"};

} // namespace

ImpSwitchChannels::ImpSwitchChannels(ImpZeltoInherent* core) : ItemCollection(core, kNames) {}

void ImpSwitchChannels::Build() {
    const SwitchTopology& topology = *switchOf(core).switchState->topology;
    items.reserve(topology.baseChannels.size() + topology.metaChannels.size());
    const auto add = [&](path::Channel* channel, const std::string& name) {
        auto item = std::make_unique<ImpSwitchChannel>(core, name, channel);
        // The item serves as its own Characteristics. The raw pointer survives the move below,
        // because moving a unique_ptr leaves the heap object where it is.
        item->Characteristics = item.get();
        items.append(std::move(item));
    };
    for (const auto& [name, channel] : topology.baseChannels)
        add(channel.get(), channel->name);
    for (const auto& [name, channel] : topology.metaChannels)
        add(channel.get(), channel->name);
}

void ImpSwitchChannels::GetNameList(std::string& out) const {
    out.clear();
    const SwitchTopology* topology = switchOf(core).switchState->topology.get();
    if (!topology) return;
    const auto add = [&](const std::string& name) {
        // The comma goes in front of a name once there is text before it: A and B give "A,B", with
        // none at either end.
        if (!out.empty()) out += ',';
        out += name;
    };
    for (const auto& entry : topology->baseChannels)
        add(entry.first);
    for (const auto& entry : topology->metaChannels)
        add(entry.first);
}
