#include "switch/model/ChannelIndex.h"

path::AbstractChannel* ChannelIndex::find(const SwitchTopology& topology, const std::string& prefix,
                                          std::string_view name) {
    if (!current(topology, prefix)) rebuild(topology, prefix);
    const Names& names = prefix.empty() || name.find('!') != std::string_view::npos ? qualified_ : local_;
    const auto found = names.find(name);
    return found == names.end() ? nullptr : found->second;
}

bool ChannelIndex::current(const SwitchTopology& topology, const std::string& prefix) const {
    // The counts catch channels added or cleared without a new build being announced.
    return valid_ && topology_ == &topology && metaCount_ == topology.metaChannels.size() &&
           baseCount_ == topology.baseChannels.size() && prefix_ == prefix;
}

void ChannelIndex::rebuild(const SwitchTopology& topology, const std::string& prefix) {
    qualified_.clear();
    local_.clear();
    qualified_.reserve(topology.metaChannels.size() + topology.baseChannels.size());
    // Multi-wire channels go in first, so that a channel of the same name does not replace one.
    for (const auto& [name, channel] : topology.metaChannels)
        qualified_.emplace(name, channel.get());
    for (const auto& [name, channel] : topology.baseChannels)
        qualified_.emplace(name, channel.get());
    if (!prefix.empty()) {
        for (const auto& [name, channel] : qualified_)
            if (name.starts_with(prefix)) local_.emplace(name.substr(prefix.size()), channel);
    }
    topology_ = &topology;
    metaCount_ = topology.metaChannels.size();
    baseCount_ = topology.baseChannels.size();
    prefix_ = prefix;
    valid_ = true;
}
