// What an aborted scan leaves to the path functions: the cards stop wherever they were, so the
// paths the driver knows are rebuilt from what the cards hold, not from where the list would end.
// A card may hold a path in part: a continuous list plays entry 1 again by writing entry 1's coil
// words alone, over what the last entry left in the others. The relays of such a part stay closed
// (an abort switches nothing) and are kept as legs without a path, which DisconnectAll opens.
#include "link/errors/InternalException.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/scan/ScanCompiler.h"

void ScanCompiler::takeOver(const std::vector<ScanEntry>& entries, const RoutesBefore& before) {
    SwitchTopology& topology = target_.topology;
    const Image held = target_.images.commanded;
    working_ = held;
    // The list is played again from the paths made before it, as Initiate played it, so that every
    // path takes the route it took on the cards.
    topology.DisconnectAll(working_);
    restore(before);
    if (settings_.mode != kScanModeNone) topology.DisconnectAll(working_);
    std::vector<ChannelRoute> routes = before.paths;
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
    keepHeld(routes, before.closedLegs, held);
}

void ScanCompiler::keepHeld(const std::vector<ChannelRoute>& routes, const std::vector<ChannelRoute>& legs,
                            const Image& held) {
    const Image& pulsed = target_.images.latchingReset;
    std::vector<const ChannelRoute*> partly;
    std::vector<const ChannelRoute*> whole;
    for (const ChannelRoute& route : routes) {
        Image scratch = held;
        if (!makeRoute(route, scratch)) {
            partly.push_back(&route); // joined already, or over a connection a path holds
            continue;
        }
        if (!coilsDiffer(scratch, held, pulsed)) {
            whole.push_back(&route);
            continue;
        }
        // A relay of the route is open on the cards: the cards do not hold this path.
        try {
            target_.topology.Disconnect(route.front(), route.back(), scratch);
        } catch (const InternalException&) {
            // A route just made is intact; nothing is left to undo otherwise.
        }
        partly.push_back(&route);
    }
    // After every whole path, so that a relay of a path the cards hold stays that path's.
    for (const ChannelRoute* route : partly)
        target_.topology.KeepClosedLegs(*route, held, pulsed);
    for (const ChannelRoute& leg : legs)
        target_.topology.KeepClosedLegs(leg, held, pulsed);
    // A kept leg on the bus of a whole path joins that bus to more than the path: released alone,
    // the path would free a bus the leg still closes onto, and a later path would be routed beside
    // it. Such a path is kept as legs too, until no kept leg meets a path inside.
    for (bool kept = true; kept;) {
        kept = false;
        for (auto it = whole.begin(); it != whole.end();) {
            if (!target_.topology.KeptLegMeetsInside(**it)) {
                ++it;
                continue;
            }
            Image scratch = held;
            try {
                target_.topology.Disconnect((*it)->front(), (*it)->back(), scratch);
            } catch (const InternalException&) {
                // Made just before: intact.
            }
            target_.topology.KeepClosedLegs(**it, held, pulsed);
            it = whole.erase(it);
            kept = true;
        }
    }
}
