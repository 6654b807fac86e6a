#pragma once
// Keeps a path from joining two sources. A channel's joined set is every channel it reaches through
// positions closed in the coil image, whoever closed them (paths, relay-level calls, an earlier
// session), and through external connections, closed by wiring. A new route, in the image it would
// leave, joins its own channels with every source whose joined set reaches one of them; two
// different sources among those would be wired together. The walks start at the sources, which are
// few, and each stays within its own joined set; a source none of whose own positions is closed is
// passed over on a few word tests, and a model without source channels costs one look at a counter.
// A made route is walked again only when more than one source is left that such word tests cannot
// rule out, so the common make (at most one source at the route) needs no list of its channels.
#include <cstdint>
#include <utility>
#include <vector>

#include "switch/routing/AbstractChannel.h"
#include "switch/routing/AbstractConnection.h"
#include "switch/routing/BaseChannel.h"
#include "switch/routing/ClosingCoils.h"
#include "switch/routing/CoilStateBits.h"

class SwitchTopology;

namespace path {

class JoinedSources {
public:
    // Whether the found route ending in last, made from start to target in images, would join two
    // different sources. The images are not changed.
    bool RouteJoinsTwoSources(const SwitchTopology& topology, AbstractConnection* last,
                              AbstractChannel* start, AbstractChannel* target,
                              const std::vector<CoilStateBits>& images);
    // Whether the model has a source channel; reads the channels again only after a source flag
    // changed.
    bool AnySource(const SwitchTopology& topology);
    // Whether the route ending in last, made from start to target into images, joined two
    // different sources. The images are not changed.
    bool MadeRouteJoinsTwoSources(const SwitchTopology& topology, AbstractConnection* last,
                                  AbstractChannel* start, AbstractChannel* target,
                                  std::vector<CoilStateBits>& images);
    // Drops what it knows of the model's channels and connections: after a clear, a reset or a
    // new external connection.
    void Forget();

private:
    struct Source {
        BaseChannel* channel;
        // The positions that would join the source to a neighbour; read at the first check after
        // the sources were read, so a change of the connection lists goes through Forget.
        ClosingCoils adjacent;
        // Every route through the source leaves one of those positions closed: each has a coil
        // (or is always closed) and the source is no wire of a multi-wire channel, whose bundled
        // connection may pass a wire it shares without a coil of that wire.
        bool showsOnRoute = true;
        bool read = false;
    };

    void read(const SwitchTopology& topology, Source& source);
    bool isolated(const SwitchTopology& topology, Source& source, const std::vector<CoilStateBits>& images);
    // Whether two sources may be joined in images: more than one of them is on a route or
    // reaches a neighbour for all that the word tests can tell.
    bool twoMayBeJoined(const SwitchTopology& topology, const std::vector<CoilStateBits>& images);
    bool joinsTwoSources(const SwitchTopology& topology, const std::vector<AbstractChannel*>& route,
                         const std::vector<CoilStateBits>& images);
    void markRoute(const SwitchTopology& topology);
    bool reachesRoute(BaseChannel& source, std::int32_t onRoute, const std::vector<CoilStateBits>& images);
    void wireExternalConnections(const SwitchTopology& topology);
    // Takes a source joined with the route; true when it differs from one taken before.
    bool differsFromFound(const SwitchTopology& topology, BaseChannel* source);

    std::uint64_t epochSeen_ = 0; // the source flags' epoch that sources_ was read at; 0 never
    std::vector<Source> sources_;
    // Scratch of one check, kept to spare the allocations.
    std::vector<CoilStateBits> preview_;
    std::vector<AbstractChannel*> route_;
    std::vector<BaseChannel*> routeWires_;
    std::int32_t onRoute_ = 0; // the walks' mark of routeWires_, 0 until a walk needs it
    std::vector<BaseChannel*> found_;
    std::vector<BaseChannel*> stack_;
    // External connections with a multi-wire end, wire by wire (those between two single channels
    // are in the channels' own connection lists).
    std::vector<std::pair<BaseChannel*, BaseChannel*>> wired_;
};

} // namespace path
