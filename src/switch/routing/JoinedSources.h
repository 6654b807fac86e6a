#pragma once
// Keeps a path from joining two sources. A channel's joined set is every channel it reaches through
// positions closed in the coil image, whoever closed them (paths, relay-level calls, an earlier
// session), and through external connections, closed by wiring. A new route, in the image it would
// leave, joins its own channels with every source whose joined set reaches one of them; two
// different sources among those would be wired together. What each source reaches is kept from one
// check to the next (SourceGroups) and walked again only where the image changed around it, so the
// cost of a check does not grow with the sources in use; a model without source channels costs one
// look at a counter.
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "switch/routing/AbstractChannel.h"
#include "switch/routing/AbstractConnection.h"
#include "switch/routing/BaseChannel.h"
#include "switch/routing/CoilStateBits.h"
#include "switch/routing/SourceGroups.h"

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

    // A run of images, each differing from the one before it only in the coil words named with it
    // (a scan list as the cards play it). BeginRun takes the run's first image, the one the cards
    // hold before; false when the model has fewer than two sources, so that no image can join two.
    bool BeginRun(const SwitchTopology& topology, const std::vector<CoilStateBits>& images);
    // Whether images, the run's next image, joins two different sources that the first image held
    // apart. Joins the cards held already are not the run's: relay-level calls are not judged by
    // this rule, and a path made before took its sources as they were. Only the groups the changed
    // words touch are walked and looked at.
    bool NextJoinsTwoSources(const SwitchTopology& topology, const std::vector<CoilStateBits>& images,
                             std::span<const CoilWords> changed);

private:
    // One source alone joins nothing to another.
    bool fewerThanTwo() const { return sources_.size() < 2; }
    // Whether the route's channels are joined with two different sources in the groups' image.
    bool joinsTwoSources(const SwitchTopology& topology, const std::vector<AbstractChannel*>& route);
    // Takes a source joined with the route; true when it differs from one taken before.
    bool differsFromFound(const SwitchTopology& topology, BaseChannel* source);
    // Whether a group's sources hold two that the run's first image held apart.
    bool joinedSinceRunBegan(const SwitchTopology& topology, const std::vector<BaseChannel*>& sources) const;

    std::uint64_t epochSeen_ = 0; // the source flags' epoch that sources_ was read at; 0 never
    std::vector<BaseChannel*> sources_;
    SourceGroups groups_;
    // Scratch of one check, kept to spare the allocations.
    std::vector<CoilStateBits> preview_;
    std::vector<AbstractChannel*> route_;
    std::vector<BaseChannel*> found_;
    // Of each source, the group it was in at the run's first image, by number.
    std::unordered_map<const BaseChannel*, std::uint32_t> runGroup_;
};

} // namespace path
