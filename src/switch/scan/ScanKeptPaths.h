#pragma once
// In scan mode None the paths made before a scan stay made for it, so one of them may hold the route
// of an item that the list cannot make: the refusal names it, since the routing model's own text
// speaks of the graph alone.
#include <optional>
#include <set>
#include <vector>

#include "switch/routing/CoilStateBits.h"
#include "switch/routing/SwitchTopology.h"

// Of the explicit paths outside `made` (the scan's own, and those it took over), the first whose
// release would let the path through `channels` be made in `image`. Each is released, the item
// tried and the path made again along its route; the image is not changed.
std::optional<SwitchTopology::ChannelPair>
keptPathInTheWay(SwitchTopology& topology, const std::vector<path::AbstractChannel*>& channels,
                 const std::set<SwitchTopology::ChannelPair>& made, const std::vector<CoilStateBits>& image);
