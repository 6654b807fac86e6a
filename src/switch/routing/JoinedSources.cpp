#include "switch/routing/JoinedSources.h"

#include <algorithm>

#include "switch/routing/MetaChannel.h"
#include "switch/routing/RouteSearch.h"
#include "switch/routing/SwitchTopology.h"

namespace path {

namespace {

// The single channels of a channel: itself, or the wires of a multi-wire channel. f returns true
// to stop; the answer is whether one did.
template <class F> bool anyWire(AbstractChannel* channel, F f) {
    if (BaseChannel* base = asBaseChannel(channel)) return f(*base);
    if (const auto* meta = dynamic_cast<const MetaChannel*>(channel))
        for (Channel* member : meta->members)
            if (BaseChannel* base = asBaseChannel(member); base && f(*base)) return true;
    return false;
}

bool shareMultiWireChannel(const SwitchTopology& topology, const BaseChannel* a, const BaseChannel* b) {
    for (const auto& [name, meta] : topology.metaChannels) {
        const auto& m = meta->members;
        if (std::find(m.begin(), m.end(), a) != m.end() && std::find(m.begin(), m.end(), b) != m.end())
            return true;
    }
    return false;
}

} // namespace

bool JoinedSources::RouteJoinsTwoSources(const SwitchTopology& topology, AbstractConnection* last,
                                         AbstractChannel* start, AbstractChannel* target,
                                         const std::vector<CoilStateBits>& images) {
    if (!last || !AnySource(topology) || fewerThanTwo()) return false;
    preview_ = images;
    route_.clear();
    // A route whose walk breaks off is refused by the make itself.
    if (!previewRoute(preview_, last, start, target, route_)) return false;
    groups_.Update(topology, sources_, preview_);
    return groups_.TwoMayBeJoined() && joinsTwoSources(topology, route_);
}

bool JoinedSources::MadeRouteJoinsTwoSources(const SwitchTopology& topology, AbstractConnection* last,
                                             AbstractChannel* start, AbstractChannel* target,
                                             std::vector<CoilStateBits>& images) {
    if (fewerThanTwo()) return false;
    groups_.Update(topology, sources_, images);
    if (!groups_.TwoMayBeJoined()) return false;
    route_.clear();
    listRouteChannels(images, last, start, target, route_);
    return joinsTwoSources(topology, route_);
}

void JoinedSources::Forget() {
    epochSeen_ = 0;
    sources_.clear();
    found_.clear();
    route_.clear();
    groups_.Forget();
}

bool JoinedSources::AnySource(const SwitchTopology& topology) {
    const std::uint64_t epoch = sourceFlagEpoch();
    if (epoch != epochSeen_) {
        sources_.clear();
        for (const auto& [name, channel] : topology.baseChannels)
            if (channel->IsSource()) sources_.push_back(channel.get());
        groups_.Invalidate();
        epochSeen_ = epoch;
    }
    return !sources_.empty();
}

bool JoinedSources::joinsTwoSources(const SwitchTopology& topology,
                                    const std::vector<AbstractChannel*>& route) {
    found_.clear();
    // Every wire of the route lies in the joined set of each source it is joined with, a source on
    // the route in its own; the wires of one group answer one list, read once.
    const std::vector<BaseChannel*>* last = nullptr;
    for (AbstractChannel* c : route)
        if (anyWire(c, [&](BaseChannel& wire) {
                const std::vector<BaseChannel*>* joined = groups_.SourcesJoinedWith(&wire);
                if (!joined || joined == last) return false;
                last = joined;
                return std::any_of(joined->begin(), joined->end(),
                                   [&](BaseChannel* source) { return differsFromFound(topology, source); });
            }))
            return true;
    return false;
}

bool JoinedSources::differsFromFound(const SwitchTopology& topology, BaseChannel* source) {
    if (std::find(found_.begin(), found_.end(), source) != found_.end()) return false;
    // The wires of one multi-wire source are one source.
    for (const BaseChannel* other : found_)
        if (!shareMultiWireChannel(topology, other, source)) return true;
    found_.push_back(source);
    return false;
}

} // namespace path
