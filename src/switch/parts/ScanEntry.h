#pragma once
// One step of a parsed scan list, or a run of empty steps: the paths it makes and the channel pairs
// it releases, resolved to channels of the routing model. The channels belong to the routing model,
// so the entries must not outlive it.
#include <cstdint>
#include <utility>
#include <vector>

namespace path {
class AbstractChannel;
}

// A route through the routing model: its first channel, every channel between, its last channel.
using ChannelRoute = std::vector<path::AbstractChannel*>;

// What the routing model held as a scan started, each as its route: the paths, and the legs it kept
// closed without a path (those a scan stopped between two coil words of one entry left).
struct RoutesBefore {
    std::vector<ChannelRoute> paths;
    std::vector<ChannelRoute> closedLegs;

    void clear() {
        paths.clear();
        closedLegs.clear();
    }
};

struct ScanEntry {
    using ChannelPair = std::pair<path::AbstractChannel*, path::AbstractChannel*>;

    bool endsWithSemicolon = false; // ';' or the end of the text
    bool endsWithSlash = false;
    // -1 for a step with items; for a run of empty steps their number less one.
    std::int32_t emptyCount = -1;
    // Each path: first channel, the configuration channels between, last channel.
    std::vector<std::vector<path::AbstractChannel*>> paths;
    std::vector<ChannelPair> disconnects;
    bool disconnectAll = false;
    bool backtickSeen = false;
    bool tildeSeen = false;

    // Frees the step's lists; nothing else happens.
    void release() {
        paths.clear();
        disconnects.clear();
    }
};
