#pragma once
// For each coil of each card, the single channels whose joins that coil can change: flipping the
// coil opens or closes a position, and with it a join between the position's channels. Built once
// from the routing graph, so that a change of the coil image names the channels it may have joined
// or parted without a look at any other channel.
#include <cstdint>
#include <vector>

#include "switch/routing/BaseChannel.h"

class SwitchTopology;

namespace path {

class CoilReach {
public:
    // Reads the graph's connections; a later change of their lists needs a new Build.
    void Build(const SwitchTopology& topology);
    void Clear() { modules_.clear(); }

    // Calls f with each channel that coil bit of module m may join or part (possibly twice).
    template <class F> void ForEachChannel(std::size_t m, std::uint32_t bit, F f) const {
        if (m >= modules_.size()) return;
        const Module& module = modules_[m];
        if (static_cast<std::size_t>(bit) + 1 >= module.first.size()) return;
        for (std::uint32_t i = module.first[bit]; i < module.first[bit + 1]; ++i)
            f(module.channels[i]);
    }

private:
    // The channels of coil b are channels[first[b]] up to channels[first[b + 1]].
    struct Module {
        std::vector<std::uint32_t> first;
        std::vector<BaseChannel*> channels;
    };
    std::vector<Module> modules_;
};

} // namespace path
