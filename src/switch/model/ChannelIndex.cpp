/*
 * Rebuilds two name lookups over a topology's channels: one by qualified name and one by the name
 * left after the prefix. The channels are held as raw pointers, so the topology must outlive the
 * index's use of them.
 */
#include "switch/model/ChannelIndex.h"

void ChannelIndex::rebuild(const SwitchTopology& topology, const std::string& prefix) {
    const std::size_t count = topology.metaChannels.size() + topology.baseChannels.size();
    qualified_.reset(count);
    // Multi-wire channels go in first, so that a channel of the same name does not replace one.
    for (const auto& [name, channel] : topology.metaChannels)
        qualified_.insert(name, channel.get());
    for (const auto& [name, channel] : topology.baseChannels)
        qualified_.insert(name, channel.get());
    // Without a prefix the local lookup stays empty. With "3!", the channel "3!c1" is also found
    // as "c1".
    local_.reset(prefix.empty() ? 0 : count);
    if (!prefix.empty()) {
        qualified_.forEach([&](std::string_view name, path::AbstractChannel* channel) {
            if (name.starts_with(prefix)) local_.insert(name.substr(prefix.size()), channel);
        });
    }
    topology_ = &topology;
    metaCount_ = topology.metaChannels.size();
    baseCount_ = topology.baseChannels.size();
    prefix_ = prefix;
    valid_ = true;
}
