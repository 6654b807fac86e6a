// What an aborted scan leaves to the path functions: the cards stop wherever they were, so the
// paths the driver knows are rebuilt from what the cards hold, not from where the list would end.
#include <algorithm>

#include "link/errors/InternalException.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/scan/ScanCompiler.h"

namespace {

bool anyChanged(const std::vector<CoilStateBits>& images) {
    return std::any_of(images.begin(), images.end(),
                       [](const CoilStateBits& image) { return image.firstDirty >= 0; });
}

} // namespace

void ScanCompiler::takeOver(const std::vector<ScanEntry>& entries, const std::vector<ChannelRoute>& before) {
    SwitchTopology& topology = target_.topology;
    const Image held = target_.images.commanded;
    working_ = held;
    // The list is played again from the paths made before it, as Initiate played it, so that every
    // path takes the route it took on the cards.
    topology.DisconnectAll(working_);
    restore(before);
    if (settings_.mode != kScanModeNone) topology.DisconnectAll(working_);
    std::vector<ChannelRoute> routes = before;
    recorded_ = &routes;
    sourcesRule_ = SwitchTopology::JoinedSourcesRule::Allow;
    try {
        compile(entries);
    } catch (const InternalException&) {
        // The list was made once already; should a step fail now, the routes met so far still count.
    }
    recorded_ = nullptr;
    disconnectAllScanPaths(working_);
    topology.DisconnectAll(working_);
    keepHeld(routes, held);
}

void ScanCompiler::keepHeld(const std::vector<ChannelRoute>& routes, const Image& held) {
    for (const ChannelRoute& route : routes) {
        Image scratch = held;
        for (CoilStateBits& image : scratch)
            image.firstDirty = image.lastDirty = -1;
        if (!makeRoute(route, scratch) || !anyChanged(scratch)) continue;
        // A relay of the route is open on the cards: the cards do not hold this path.
        try {
            target_.topology.Disconnect(route.front(), route.back(), scratch);
        } catch (const InternalException&) {
            // A route just made is intact; nothing is left to undo otherwise.
        }
    }
}
