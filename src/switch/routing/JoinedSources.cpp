/*
 * Answers whether a route, or one step in a run of coil changes, brings two different sources
 * together. The answers rest on two caches: sources_, read again when the source epoch has moved,
 * and groups_, updated for the coil images in question. AnySource refreshes the first and has to
 * come before groups_ is updated from it. A run starts with BeginRun, which records the groups as
 * they stand; NextJoinsTwoSources then reports only sources that were apart at that moment.
 */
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

// Walks the multi-wire channels, so the callers try their cheaper tests first. One channel holding
// both a and b is enough.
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
    // The route is tried on a copy, so the caller's images stay as they were.
    preview_ = images;
    route_.clear();
    // A route whose walk breaks off is refused by the make itself.
    if (!previewRoute(preview_, last, start, target, route_)) return false;
    groups_.Update(topology, sources_, preview_);
    return groups_.TwoMayBeJoined() && joinsTwoSources(topology, route_);
}

// Here images are judged as passed in, without a preview copy. The source flags are not read
// again: the list is the one AnySource last gathered.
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
    // The epoch starts at 1 and moves upward, so 0 makes the next AnySource read the flags again.
    epochSeen_ = 0;
    sources_.clear();
    found_.clear();
    route_.clear();
    runGroup_.clear();
    groups_.Forget();
}

// With sources A, B and C, where A is joined with B, A and B get number 0 and C gets 1. A source
// without a joined list forms a group of its own. On false there are too few sources to join and
// no numbers are stored.
bool JoinedSources::BeginRun(const SwitchTopology& topology, const std::vector<CoilStateBits>& images) {
    runGroup_.clear();
    if (!AnySource(topology) || fewerThanTwo()) return false;
    groups_.Update(topology, sources_, images);
    std::uint32_t next = 0;
    for (BaseChannel* source : sources_) {
        if (runGroup_.count(source)) continue;
        if (const std::vector<BaseChannel*>* joined = groups_.SourcesJoinedWith(source))
            for (BaseChannel* other : *joined)
                runGroup_.emplace(other, next);
        runGroup_.emplace(source, next++);
    }
    return true;
}

bool JoinedSources::NextJoinsTwoSources(const SwitchTopology& topology,
                                        const std::vector<CoilStateBits>& images,
                                        std::span<const CoilWords> changed) {
    groups_.UpdateWords(topology, sources_, images, changed);
    return groups_.AnyWalked(
        [&](const std::vector<BaseChannel*>& sources) { return joinedSinceRunBegan(topology, sources); });
}

// If A and B had number 0 at the start and C had 1, the list A, B is no news, while A, B, C is,
// unless C shares a multi-wire channel with A and one with B.
bool JoinedSources::joinedSinceRunBegan(const SwitchTopology& topology,
                                        const std::vector<BaseChannel*>& sources) const {
    if (sources.size() < 2) return false;
    auto groupAtBegin = [&](const BaseChannel* s) {
        const auto it = runGroup_.find(s);
        // Sources that the run did not number count together as one group.
        return it == runGroup_.end() ? ~0u : it->second;
    };
    const std::uint32_t first = groupAtBegin(sources.front());
    if (std::all_of(sources.begin() + 1, sources.end(),
                    [&](const BaseChannel* s) { return groupAtBegin(s) == first; }))
        return false;
    // Rare: sources of more than one earlier group meet. The wires of one multi-wire source are one
    // source, wherever each wire was.
    for (std::size_t i = 1; i < sources.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (groupAtBegin(sources[i]) != groupAtBegin(sources[j]) &&
                !shareMultiWireChannel(topology, sources[i], sources[j]))
                return true;
    return false;
}

bool JoinedSources::AnySource(const SwitchTopology& topology) {
    const std::uint64_t epoch = sourceFlagEpoch();
    if (epoch != epochSeen_) {
        sources_.clear();
        for (const auto& [name, channel] : topology.baseChannels)
            if (channel->IsSource()) sources_.push_back(channel.get());
        // The groups were worked out from the old source list and no longer fit the new one.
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

// Take wires H and L of one multi-wire channel and a source X outside it: H is stored, L shares
// the channel and is stored too, then X differs from H and ends the search. Any two stored sources
// therefore share some multi-wire channel.
bool JoinedSources::differsFromFound(const SwitchTopology& topology, BaseChannel* source) {
    if (std::find(found_.begin(), found_.end(), source) != found_.end()) return false;
    // The wires of one multi-wire source are one source.
    for (const BaseChannel* other : found_)
        if (!shareMultiWireChannel(topology, other, source)) return true;
    found_.push_back(source);
    return false;
}

} // namespace path
