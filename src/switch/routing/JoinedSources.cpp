#include "switch/routing/JoinedSources.h"

#include <algorithm>

#include "switch/routing/MetaChannel.h"
#include "switch/routing/RouteSearch.h"
#include "switch/routing/SwitchTopology.h"

namespace path {

namespace {

BaseChannel* asBase(Channel* channel) {
    return channel ? channel->AsBaseChannel() : nullptr;
}

// The single channels of a channel: itself, or the wires of a multi-wire channel.
template <class F> void forEachWire(AbstractChannel* channel, F f) {
    if (BaseChannel* base = asBase(channel)) return f(*base);
    if (const auto* meta = dynamic_cast<const MetaChannel*>(channel))
        for (Channel* member : meta->members)
            if (BaseChannel* base = asBase(member)) f(*base);
}

const CoilStateBits* imageOf(const AbstractConnection& x, const std::vector<CoilStateBits>& images) {
    const std::int32_t m = x.GetModuleIndex();
    return m >= 0 && static_cast<std::size_t>(m) < images.size() ? &images[static_cast<std::size_t>(m)]
                                                                 : nullptr;
}

// Calls f with each channel that x joins to c in the images: from its common every closed endpoint;
// from a closed endpoint the common and every other closed endpoint, which meet on the common.
template <class F>
void forEachJoined(const AbstractConnection& x, const AbstractChannel* c,
                   const std::vector<CoilStateBits>& images, F f) {
    const CoilStateBits* image = imageOf(x, images);
    const int n = x.GetEndpointCount();
    int at = -1;
    if (!x.IsCommon(c)) {
        at = x.EndpointIndexOf(c);
        if (at < 0 || !x.IsClosedIn(image, at)) return;
        if (x.common) f(x.common);
    }
    for (int i = 0; i < n; ++i)
        if (i != at && x.IsClosedIn(image, i)) f(x.GetEndpoint(i));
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
    if (!last || !AnySource(topology)) return false;
    preview_ = images;
    route_.clear();
    // A route whose walk breaks off is refused by the make itself.
    if (!previewRoute(preview_, last, start, target, route_)) return false;
    return twoMayBeJoined(topology, preview_) && joinsTwoSources(topology, route_, preview_);
}

bool JoinedSources::MadeRouteJoinsTwoSources(const SwitchTopology& topology, AbstractConnection* last,
                                             AbstractChannel* start, AbstractChannel* target,
                                             std::vector<CoilStateBits>& images) {
    if (!twoMayBeJoined(topology, images)) return false;
    route_.clear();
    listRouteChannels(images, last, start, target, route_);
    return joinsTwoSources(topology, route_, images);
}

bool JoinedSources::twoMayBeJoined(const SwitchTopology& topology, const std::vector<CoilStateBits>& images) {
    // External connections are no positions of the sources' own: only the walks see them.
    if (!topology.externalConnections.empty()) return sources_.size() > 1;
    // A source with all its positions open that would show a route through it is on no route and
    // joined with nothing.
    std::size_t open = 0;
    for (Source& source : sources_)
        if ((!isolated(topology, source, images) || !source.showsOnRoute) && ++open > 1) return true;
    return false;
}

void JoinedSources::Forget() {
    epochSeen_ = 0;
    sources_.clear();
    found_.clear();
    stack_.clear();
    wired_.clear();
    route_.clear();
    routeWires_.clear();
}

bool JoinedSources::AnySource(const SwitchTopology& topology) {
    const std::uint64_t epoch = sourceFlagEpoch();
    if (epoch != epochSeen_) {
        sources_.clear();
        for (const auto& [name, channel] : topology.baseChannels)
            if (channel->IsSource()) sources_.push_back(Source{channel.get(), {}});
        epochSeen_ = epoch;
    }
    return !sources_.empty();
}

bool JoinedSources::joinsTwoSources(const SwitchTopology& topology,
                                    const std::vector<AbstractChannel*>& route,
                                    const std::vector<CoilStateBits>& images) {
    // Only what the route just touched and the sources' own records are read on the common road:
    // the channel objects of sources that join nothing stay out of the cache.
    routeWires_.clear();
    for (AbstractChannel* c : route)
        forEachWire(c, [&](BaseChannel& wire) { routeWires_.push_back(&wire); });
    onRoute_ = 0;
    found_.clear();
    const bool externals = !topology.externalConnections.empty();
    for (Source& source : sources_) {
        BaseChannel& channel = *source.channel;
        bool joined = std::find(routeWires_.begin(), routeWires_.end(), &channel) != routeWires_.end();
        if (!joined && (externals || !isolated(topology, source, images))) {
            if (onRoute_ == 0) markRoute(topology);
            joined = reachesRoute(channel, onRoute_, images);
        }
        if (joined && differsFromFound(topology, &channel)) return true;
    }
    return false;
}

void JoinedSources::markRoute(const SwitchTopology& topology) {
    onRoute_ = nextSearchGeneration();
    for (BaseChannel* wire : routeWires_)
        wire->joinMark = onRoute_;
    wireExternalConnections(topology);
}

void JoinedSources::read(const SwitchTopology& topology, Source& source) {
    const BaseChannel& channel = *source.channel;
    auto add = [&](const AbstractConnection& x, int position) {
        ClosingCoils one;
        x.AddClosingCoils(position, one);
        if (one.empty()) source.showsOnRoute = false;
        source.adjacent.merge(one);
    };
    for (const AbstractConnection* x : channel.GetConnections()) {
        if (x->IsCommon(&channel)) {
            for (int i = 0; i < x->GetEndpointCount(); ++i)
                add(*x, i);
        } else if (const int at = x->EndpointIndexOf(&channel); at >= 0) {
            add(*x, at);
        }
    }
    for (const auto& [name, meta] : topology.metaChannels)
        if (std::find(meta->members.begin(), meta->members.end(), &channel) != meta->members.end())
            source.showsOnRoute = false;
    source.read = true;
}

bool JoinedSources::isolated(const SwitchTopology& topology, Source& source,
                             const std::vector<CoilStateBits>& images) {
    if (!source.read) read(topology, source);
    return !source.adjacent.anyClosed(images);
}

bool JoinedSources::reachesRoute(BaseChannel& source, std::int32_t onRoute,
                                 const std::vector<CoilStateBits>& images) {
    const std::int32_t seen = nextSearchGeneration();
    source.joinMark = seen;
    stack_.assign(1, &source);
    bool reached = false;
    auto visit = [&](Channel* next) {
        BaseChannel* wire = asBase(next);
        if (!wire || reached) return;
        if (wire->joinMark == onRoute) {
            reached = true;
        } else if (wire->joinMark != seen) {
            wire->joinMark = seen;
            stack_.push_back(wire);
        }
    };
    while (!stack_.empty() && !reached) {
        BaseChannel* c = stack_.back();
        stack_.pop_back();
        for (const AbstractConnection* x : c->GetConnections())
            forEachJoined(*x, c, images, visit);
        for (const auto& [a, b] : wired_)
            if (a == c || b == c) visit(a == c ? b : a);
    }
    return reached;
}

void JoinedSources::wireExternalConnections(const SwitchTopology& topology) {
    wired_.clear();
    for (const auto& [ends, external] : topology.externalConnections) {
        const auto* metaA = dynamic_cast<const MetaChannel*>(ends.first);
        const auto* metaB = dynamic_cast<const MetaChannel*>(ends.second);
        if (!metaA && !metaB) continue;
        if (metaA && metaB) {
            for (std::size_t k = 0; k < MetaChannel::memberCount; ++k) {
                BaseChannel* a = asBase(metaA->members[k]);
                BaseChannel* b = asBase(metaB->members[k]);
                if (a && b) wired_.emplace_back(a, b);
            }
            continue;
        }
        // A multi-wire channel wired to a single one: every wire meets it.
        const MetaChannel* meta = metaA ? metaA : metaB;
        BaseChannel* single = asBase(metaA ? ends.second : ends.first);
        for (Channel* member : meta->members)
            if (BaseChannel* wire = asBase(member); wire && single) wired_.emplace_back(wire, single);
    }
}

bool JoinedSources::differsFromFound(const SwitchTopology& topology, BaseChannel* source) {
    // The wires of one multi-wire source are one source.
    for (const BaseChannel* other : found_)
        if (!shareMultiWireChannel(topology, other, source)) return true;
    found_.push_back(source);
    return false;
}

} // namespace path
