#include "switch/routing/RouteSearch.h"

#include <atomic>

namespace path {

namespace {

std::atomic<std::uint32_t> searchGeneration{0};

// A channel may be passed through only when it is a free configuration channel.
bool mayQueue(const AbstractChannel& channel, std::int32_t ownerId) {
    return !channel.IsInUseByOther(ownerId) && !channel.IsAvailable();
}

void appendDeferred(ChannelQueue& queue, ChannelQueue& deferred) {
    queue.channels.insert(queue.channels.end(), deferred.channels.begin(), deferred.channels.end());
    queue.vias.insert(queue.vias.end(), deferred.vias.begin(), deferred.vias.end());
    deferred.channels.clear();
    deferred.vias.clear();
}

int distanceFrom(const AbstractChannel* channel, const AbstractConnection* via) {
    if (!via) return 0;
    if (via->common == channel) return via->endpointDistance + 1;
    if (via->EndpointIndexOf(channel) < 0) return -1;
    return via->commonDistance + 1;
}

int forcedPosition(AbstractConnection* via, AbstractChannel* channel, AbstractConnection& x,
                   std::int32_t generation) {
    return x.IsPartnerVisited(generation) && x.NeedsPositionCheck() ? partnerPositionOnRoute(via, channel, &x)
                                                                    : -1;
}

// Entered at the common: the route may leave at any endpoint, or only at the one a partner forces.
bool enterAtCommon(AbstractConnection& x, AbstractConnection* via, AbstractChannel* target, int forced, int d,
                   std::int32_t g, std::int32_t ownerId, ChannelQueue& queue, ChannelQueue& deferred) {
    x.MarkCommonVisited(g);
    x.commonLink = via;
    x.commonDistance = d;
    x.MarkEndpointsReached(g);
    x.ClearEndpointLink();
    x.endpointDistance = d;
    if (forced < 0) return queueEndpoints(x.endpoints, &x, target, ownerId, deferred);
    return queueChannel(x.GetEndpoint(forced), &x, target, ownerId, queue);
}

// Entered at endpoint l: an exclusive element leads to its common, a non-exclusive one to its
// endpoints (the one it came from included).
bool enterAtEndpoint(AbstractConnection& x, int l, AbstractConnection* via, AbstractChannel* target,
                     int forced, int d, std::int32_t g, std::int32_t ownerId, ChannelQueue& queue,
                     ChannelQueue& deferred) {
    if (!x.IsMultiPosition()) {
        x.MarkCommonReached(g);
        x.ClearCommonLink();
        x.commonDistance = d;
    }
    x.MarkEndpointVisited(g);
    x.endpointLink = via;
    x.endpointLinkIndex = l;
    x.endpointDistance = d;
    if (x.nonExclusive) {
        if (forced < 0) return queueEndpoints(x.endpoints, &x, target, ownerId, deferred);
        return queueChannel(x.GetEndpoint(forced), &x, target, ownerId, queue);
    }
    return queueChannel(x.common, &x, target, ownerId, forced < 0 ? deferred : queue);
}

void setInUse(AbstractChannel* channel, std::int32_t ownerId, bool make) {
    if (channel) channel->SetInUse(ownerId, make);
}

void appendJoined(std::vector<AbstractChannel*>& channels, AbstractChannel* a, AbstractChannel* b) {
    channels.push_back(a);
    if (b) channels.push_back(b);
}

// Where the route entered p, given the channel at which it leaves p: an element left at its common
// was entered at an endpoint; an exclusive one left at an endpoint was entered at its common; a
// non-exclusive one left at an endpoint was entered at the endpoint its link names, else at its
// common. The link itself says where the route came from, so a connection that touches several
// channels of its neighbour on the route cannot be misread.
struct Entry {
    AbstractConnection* before; // the connection before p on the route, null for the first
    AbstractChannel* at;        // the channel where p was entered
    int endpoint;               // p's endpoint there, -1 when p was entered at its common
};

Entry entryOf(const AbstractConnection& p, const AbstractChannel* exit) {
    const bool atEndpoint = p.IsCommon(exit) || (p.nonExclusive && p.endpointLinkIndex >= 0);
    if (atEndpoint) return {p.endpointLink, p.GetEndpoint(p.endpointLinkIndex), p.endpointLinkIndex};
    return {p.commonLink, p.common, -1};
}

bool touches(const AbstractConnection& p, const AbstractChannel* channel) {
    return p.IsCommon(channel) || p.EndpointIndexOf(channel) >= 0;
}

// Walks the route ending in last back to its first connection. At each connection, step gets the
// connection, its card's image (null when the vector has none; the vector is not grown) and the
// two channels the route joins there with their positions (the second -1 where the route passes
// the common), or null channels where the route's position cannot be found. Returns the first
// connection, or null when the walk hit the step limit or a link it cannot follow.
template <class Step>
AbstractConnection* walkRoute(std::vector<CoilStateBits>& images, AbstractConnection* last,
                              AbstractChannel* start, AbstractChannel* target, Step&& step) {
    AbstractConnection* p = last;
    AbstractChannel* exit = target;
    for (int steps = 0; p;) {
        const std::int32_t module = p->GetModuleIndex();
        CoilStateBits* image =
            module >= 0 && static_cast<std::size_t>(module) < images.size() ? &images[module] : nullptr;
        const Entry in = entryOf(*p, exit);
        if (p->IsCommon(exit)) {
            const int e = in.endpoint >= 0 ? in.endpoint : p->EndpointIndexOf(start);
            if (e >= 0)
                step(*p, image, p->common, p->GetEndpoint(e), e, -1);
            else
                step(*p, image, nullptr, nullptr, -1, -1);
        } else {
            const int x = p->EndpointIndexOf(exit);
            if (x < 0) {
                step(*p, image, nullptr, nullptr, -1, -1);
                return p;
            }
            if (in.endpoint >= 0)
                step(*p, image, p->GetEndpoint(x), p->GetEndpoint(in.endpoint), x, in.endpoint);
            else
                step(*p, image, p->GetEndpoint(x), p->common, x, -1);
        }
        if (!in.before) return p;
        // A link without the channel it came through cannot be followed.
        if (!in.at || ++steps >= kRouteStepLimit) return nullptr;
        p = in.before;
        exit = in.at;
    }
    return nullptr;
}

} // namespace

std::int32_t advanceGeneration(std::atomic<std::uint32_t>& generation) {
    std::uint32_t g;
    do {
        g = generation.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (g == 0);
    return static_cast<std::int32_t>(g);
}

std::int32_t nextSearchGeneration() {
    return advanceGeneration(searchGeneration);
}

bool queueChannel(AbstractChannel* channel, AbstractConnection* via, AbstractChannel* target,
                  std::int32_t ownerId, ChannelQueue& queue) {
    if (!channel) return false;
    if (channel == target) return true;
    if (mayQueue(*channel, ownerId)) {
        queue.channels.push_back(channel);
        queue.vias.push_back(via);
    }
    return false;
}

bool queueEndpoints(const std::vector<AbstractChannel*>& endpoints, AbstractConnection* via,
                    AbstractChannel* target, std::int32_t ownerId, ChannelQueue& queue) {
    for (AbstractChannel* e : endpoints)
        if (e && queueChannel(e, via, target, ownerId, queue)) return true;
    return false;
}

AbstractConnection* findRoute(AbstractChannel* start, AbstractChannel* target, std::int32_t ownerId) {
    const std::int32_t g = nextSearchGeneration();
    if (!start || !target) return nullptr;
    ChannelQueue queue, deferred;
    AbstractChannel* current = start;
    AbstractConnection* via = nullptr;
    for (int expansions = 0;;) {
        if (AbstractConnection* last = expandChannel(current, via, target, g, ownerId, queue, deferred))
            return last;
        if (queue.channels.empty() || queue.vias.empty()) return nullptr;
        current = queue.channels.front();
        via = queue.vias.front();
        queue.channels.pop_front();
        queue.vias.pop_front();
        if (++expansions >= kRouteStepLimit) return nullptr;
    }
}

AbstractConnection* expandChannel(AbstractChannel* channel, AbstractConnection* via, AbstractChannel* target,
                                  std::int32_t g, std::int32_t ownerId, ChannelQueue& queue,
                                  ChannelQueue& deferred) {
    const int d = distanceFrom(channel, via);
    for (AbstractConnection* x : channel->GetConnections()) {
        if (x->IsInUseByOther(ownerId)) continue;
        if (!x->IsCommonVisited(g) && !x->IsCommonReached(g)) {
            x->ClearCommonLink();
            if (x->common == channel && !(x->IsEndpointVisited(g) && isOnRoute(via, channel, x))) {
                const int forced = forcedPosition(via, channel, *x, g);
                if (enterAtCommon(*x, via, target, forced, d, g, ownerId, queue, deferred)) return x;
            }
        }
        if (x->IsEndpointVisited(g) || x->AreEndpointsReached(g)) continue;
        x->ClearEndpointLink();
        const int l = x->EndpointIndexOf(channel);
        if (l < 0 || (x->IsCommonVisited(g) && isOnRoute(via, channel, x))) continue;
        const int forced = forcedPosition(via, channel, *x, g);
        if (forced >= 0 && forced != l) continue;
        if (enterAtEndpoint(*x, l, via, target, forced, d, g, ownerId, queue, deferred)) return x;
    }
    appendDeferred(queue, deferred);
    return nullptr;
}

bool isOnRoute(AbstractConnection* via, AbstractChannel* exit, const AbstractConnection* connection) {
    int steps = 0;
    for (AbstractConnection* p = via; p;) {
        if (p == connection) return true;
        const Entry in = entryOf(*p, exit);
        // A walk this long is taken as a loop in the links: count the connection as on the route.
        if (++steps > kRouteStepLimit - 1) return true;
        p = in.before;
        exit = in.at;
    }
    return false;
}

int partnerPositionOnRoute(AbstractConnection* via, AbstractChannel* exit,
                           const AbstractConnection* connection) {
    AbstractConnection* p = via;
    for (int steps = 0; steps < kRouteStepLimit; ++steps) {
        if (!p) return -1;
        const Entry in = entryOf(*p, exit);
        if (p->PartnerIndexOf(connection) >= 0) {
            // p's position on the route: where it was entered when it is left at its common.
            int k = p->IsCommon(exit) ? in.endpoint : p->EndpointIndexOf(exit);
            if (k >= 0) k = connection->MatchPartnerPosition(p, k);
            return k >= 0 ? k : kNoAgreeingPosition;
        }
        p = in.before;
        exit = in.at;
    }
    return kNoAgreeingPosition;
}

AbstractConnection* validateLegs(const std::vector<AbstractChannel*>& channels, std::int32_t ownerId) {
    const std::int32_t g = nextSearchGeneration();
    const std::size_t n = channels.size();
    if (n < 2) return nullptr;
    AbstractConnection* prev = nullptr;
    for (std::size_t i = 1; i < n; ++i) {
        AbstractChannel* a = channels[i - 1];
        AbstractChannel* b = channels[i];
        if (!a || !b) return nullptr;
        if (b->IsInUseByOther(ownerId) && i != n - 1) return nullptr;
        AbstractConnection* chosen = nullptr;
        int l = -1;
        for (AbstractConnection* x : a->GetConnections()) {
            if (x->IsInUseByOther(ownerId) || x->IsCommonVisited(g) || x->IsEndpointVisited(g)) continue;
            x->ClearCommonLink();
            x->ClearEndpointLink();
            if (x->common == a && x->EndpointIndexOf(b) >= 0) {
                chosen = x;
                break;
            }
            l = x->EndpointIndexOf(a);
            if (l >= 0 && (x->nonExclusive ? x->EndpointIndexOf(b) >= 0 : x->common == b)) {
                chosen = x;
                break;
            }
            l = -1;
        }
        if (!chosen) return nullptr;
        if (l < 0) {
            chosen->MarkCommonVisited(g);
            chosen->commonLink = prev;
        } else {
            chosen->MarkEndpointVisited(g);
            chosen->endpointLink = prev;
            chosen->endpointLinkIndex = l;
        }
        prev = chosen;
    }
    return prev;
}

AbstractConnection* applyRoute(std::vector<CoilStateBits>& images, AbstractConnection* last,
                               AbstractChannel* start, AbstractChannel* target, std::int32_t ownerId,
                               bool make) {
    return walkRoute(images, last, start, target,
                     [&](AbstractConnection& p, CoilStateBits* image, AbstractChannel* a, AbstractChannel* b,
                         int x, int y) {
                         p.SetInUse(ownerId, make);
                         if (!a) return;
                         setInUse(a, ownerId, make);
                         setInUse(b, ownerId, make);
                         p.WriteCoils(image, x, y, make);
                     });
}

AbstractConnection* previewRoute(std::vector<CoilStateBits>& images, AbstractConnection* last,
                                 AbstractChannel* start, AbstractChannel* target,
                                 std::vector<AbstractChannel*>& channels) {
    return walkRoute(images, last, start, target,
                     [&](AbstractConnection& p, CoilStateBits* image, AbstractChannel* a, AbstractChannel* b,
                         int x, int y) {
                         if (!a) return;
                         appendJoined(channels, a, b);
                         p.WriteCoils(image, x, y, true);
                     });
}

AbstractConnection* writeRouteCoils(std::vector<CoilStateBits>& images, AbstractConnection* last,
                                    AbstractChannel* start, AbstractChannel* target, bool make) {
    return walkRoute(
        images, last, start, target,
        [&](AbstractConnection& p, CoilStateBits* image, AbstractChannel* a, AbstractChannel*, int x, int y) {
            if (a) p.WriteCoils(image, x, y, make);
        });
}

AbstractConnection* listRouteChannels(std::vector<CoilStateBits>& images, AbstractConnection* last,
                                      AbstractChannel* start, AbstractChannel* target,
                                      std::vector<AbstractChannel*>& channels) {
    return walkRoute(
        images, last, start, target,
        [&](AbstractConnection&, CoilStateBits*, AbstractChannel* a, AbstractChannel* b, int, int) {
            if (a) appendJoined(channels, a, b);
        });
}

bool isRouteIntact(const ExplicitPath& route) {
    AbstractConnection* p = route.lastConnection;
    if (!p || route.channels.empty()) return false;
    if (p == route.firstConnection) return true;
    AbstractChannel* exit = route.channels.back();
    if (!touches(*p, exit)) return false;
    for (int steps = 0; steps < kRouteStepLimit; ++steps) {
        const Entry in = entryOf(*p, exit);
        if (!in.before || !in.at) return false;
        if (in.before == route.firstConnection) return true;
        p = in.before;
        exit = in.at;
    }
    return false;
}

bool collectRouteChannels(std::vector<AbstractChannel*>& out, const ExplicitPath& route) {
    AbstractConnection* p = route.lastConnection;
    if (!p || route.channels.empty()) return false;
    AbstractChannel* first = route.channels.front();
    AbstractChannel* exit = route.channels.back();
    if (p == route.firstConnection) {
        out.push_back(exit);
        out.push_back(first);
        return true;
    }
    if (touches(*p, exit)) {
        out.push_back(exit);
        // Bounded like every other walk, so links that loop cannot hang the caller.
        for (int steps = 0;; ++steps) {
            if (steps >= kRouteStepLimit) return false;
            const Entry in = entryOf(*p, exit);
            if (!in.before) break;
            if (!in.at) return false;
            out.push_back(in.at);
            p = in.before;
            exit = in.at;
        }
    }
    if (!touches(*p, first)) return false;
    out.push_back(first);
    return true;
}

bool removeDummyConnection(std::unique_ptr<DummyConnection>& connection) {
    if (!connection || connection->IsInUse()) return false;
    for (AbstractChannel* channel : {connection->common, connection->GetEndpoint(0)}) {
        if (!channel) continue;
        channel->RemoveConnection(connection.get());
        channel->SetAvailable(true);
    }
    connection.reset();
    return true;
}

} // namespace path
