/*
 * Searches by trial on the live topology, while the coil changes go to scratch copies of the
 * image. The routing calls report failure by throwing InternalException: thrown while the item is
 * tried, it means that releasing this candidate does not help; thrown around the trial, it drops
 * the candidate. Each trial takes back what it made before the next begins, since all of them
 * share one graph.
 */
#include "switch/scan/ScanKeptPaths.h"

#include "link/errors/InternalException.h"

namespace {

using Image = std::vector<CoilStateBits>;
using ChannelPair = SwitchTopology::ChannelPair;

bool inMade(const std::set<ChannelPair>& made, const ChannelPair& ends) {
    // Direction does not count: the pair (A, B) also matches an entry held as (B, A).
    return made.count(ends) != 0 || made.count({ends.second, ends.first}) != 0;
}

// Whether the item can be made in image; it is released again at once.
bool makes(SwitchTopology& topology, const std::vector<path::AbstractChannel*>& channels, Image& image) {
    constexpr auto kAnySources = SwitchTopology::JoinedSourcesRule::Allow;
    try {
        if (channels.size() == 2)
            topology.Connect(channels.front(), channels.back(), image, kAnySources);
        else
            topology.SetPath(channels, image, kAnySources);
    } catch (const InternalException&) {
        return false;
    }
    topology.Disconnect(channels.front(), channels.back(), image);
    return true;
}

} // namespace

std::optional<ChannelPair> keptPathInTheWay(SwitchTopology& topology,
                                            const std::vector<path::AbstractChannel*>& channels,
                                            const std::set<ChannelPair>& made, const Image& image) {
    // The keys are copied first, because the loop below releases and remakes paths while it walks
    // them.
    std::vector<ChannelPair> kept;
    for (const auto& [ends, path] : topology.explicitPaths)
        if (!inMade(made, ends)) kept.push_back(ends);
    for (const ChannelPair& ends : kept) {
        try {
            std::vector<path::AbstractChannel*> lastToFirst;
            topology.GetPath(ends.first, ends.second, lastToFirst);
            const std::vector<path::AbstractChannel*> route(lastToFirst.rbegin(), lastToFirst.rend());
            Image scratch = image;
            topology.Disconnect(ends.first, ends.second, scratch);
            const bool inTheWay = makes(topology, channels, scratch);
            // The path is made again before the answer is returned, so a hit leaves it in place
            // too.
            topology.RemakeHeldPath(route, scratch);
            if (inTheWay) return ends;
        } catch (const InternalException&) {
            // A broken route is in nobody's way; the failed start makes every user path again.
        }
    }
    return std::nullopt;
}
