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

int forcedPosition(AbstractConnection* via, AbstractConnection& x, std::int32_t generation) {
    return x.IsPartnerVisited(generation) && x.NeedsPositionCheck() ? partnerPositionOnRoute(via, &x) : -1;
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

// The channel where the route passes from before to after.
AbstractChannel* jointChannel(const AbstractConnection& before, const AbstractConnection* after) {
    if (before.SharesCommonWith(after)) return before.common;
    const int index = before.EndpointIndexLinking(after);
    return index < 0 ? nullptr : before.GetEndpoint(index);
}

// The connection before last on the route that ends at channel end; null when end is not on last.
AbstractConnection* linkBeforeLast(const AbstractConnection& last, const AbstractChannel* end) {
    if (last.IsCommon(end)) return last.endpointLink;
    if (last.EndpointIndexOf(end) < 0) return nullptr;
    return last.nonExclusive ? last.endpointLink : last.commonLink;
}

void setInUse(AbstractChannel* channel, std::int32_t ownerId, bool make) {
    if (channel) channel->SetInUse(ownerId, make);
}

int positionOrStart(const AbstractConnection& p, const AbstractConnection* neighbour,
                    const AbstractChannel* end) {
    const int e = p.EndpointIndexLinking(neighbour);
    return e >= 0 ? e : p.EndpointIndexOf(end);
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
            if (x->common == channel && !(x->IsEndpointVisited(g) && isOnRoute(via, x))) {
                const int forced = forcedPosition(via, *x, g);
                if (enterAtCommon(*x, via, target, forced, d, g, ownerId, queue, deferred)) return x;
            }
        }
        if (x->IsEndpointVisited(g) || x->AreEndpointsReached(g)) continue;
        x->ClearEndpointLink();
        const int l = x->EndpointIndexOf(channel);
        if (l < 0 || (x->IsCommonVisited(g) && isOnRoute(via, x))) continue;
        const int forced = forcedPosition(via, *x, g);
        if (forced >= 0 && forced != l) continue;
        if (enterAtEndpoint(*x, l, via, target, forced, d, g, ownerId, queue, deferred)) return x;
    }
    appendDeferred(queue, deferred);
    return nullptr;
}

bool isOnRoute(AbstractConnection* via, const AbstractConnection* connection) {
    const AbstractConnection* q = connection;
    int steps = 0;
    for (AbstractConnection* p = via; p;) {
        if (p == connection) return true;
        AbstractConnection* next = p->NextOnRoute(q);
        // A walk this long is taken as a loop in the links: count the connection as on the route.
        if (++steps > kRouteStepLimit - 1) return true;
        q = p;
        p = next;
    }
    return false;
}

int partnerPositionOnRoute(AbstractConnection* via, const AbstractConnection* connection) {
    AbstractConnection* p = via;
    const AbstractConnection* q = connection;
    for (int steps = 0; steps < kRouteStepLimit; ++steps) {
        if (!p) return -1;
        if (p->PartnerIndexOf(connection) >= 0) {
            int k = p->SharesCommonWith(q) ? p->endpointLinkIndex : p->EndpointIndexLinking(q);
            if (k >= 0) k = connection->MatchPartnerPosition(p, k);
            return k >= 0 ? k : kNoAgreeingPosition;
        }
        AbstractConnection* next = p->NextOnRoute(q);
        q = p;
        p = next;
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
    AbstractConnection* p = last;
    AbstractConnection* after = nullptr;
    for (int steps = 0; p;) {
        const std::int32_t module = p->GetModuleIndex();
        CoilStateBits* image =
            module >= 0 && static_cast<std::size_t>(module) < images.size() ? &images[module] : nullptr;
        p->SetInUse(ownerId, make);
        AbstractConnection* before;
        if (p->SharesCommonWith(after) || p->IsCommon(target)) {
            before = p->endpointLink;
            const int e = positionOrStart(*p, before, start);
            if (e >= 0) {
                setInUse(p->common, ownerId, make);
                setInUse(p->GetEndpoint(e), ownerId, make);
                p->WriteCoilsAt(image, e, make);
            }
        } else {
            const int x = positionOrStart(*p, after, target);
            if (x < 0) return p;
            if (p->nonExclusive) {
                before = p->endpointLink;
                const int e = positionOrStart(*p, before, start);
                if (e >= 0) {
                    setInUse(p->GetEndpoint(x), ownerId, make);
                    setInUse(p->GetEndpoint(e), ownerId, make);
                    p->WriteCoils(image, x, e, make);
                }
            } else {
                before = p->commonLink;
                setInUse(p->common, ownerId, make);
                setInUse(p->GetEndpoint(x), ownerId, make);
                p->WriteCoilsAt(image, x, make);
            }
        }
        if (!before) return p;
        if (++steps >= kRouteStepLimit) return nullptr;
        after = p;
        p = before;
    }
    return nullptr;
}

bool isRouteIntact(const ExplicitPath& route) {
    AbstractConnection* last = route.lastConnection;
    if (!last || route.channels.empty()) return false;
    if (last == route.firstConnection) return true;
    AbstractConnection* before = linkBeforeLast(*last, route.channels.back());
    const AbstractConnection* after = last;
    for (int steps = 0; steps < kRouteStepLimit; ++steps) {
        if (!before) return false;
        if (before == route.firstConnection) return true;
        AbstractConnection* next = before->NextOnRoute(after);
        after = before;
        before = next;
    }
    return false;
}

bool collectRouteChannels(std::vector<AbstractChannel*>& out, const ExplicitPath& route) {
    AbstractConnection* last = route.lastConnection;
    if (!last || route.channels.empty()) return false;
    AbstractChannel* first = route.channels.front();
    AbstractChannel* end = route.channels.back();
    if (last == route.firstConnection) {
        out.push_back(end);
        out.push_back(first);
        return true;
    }
    const AbstractConnection* p = last;
    AbstractConnection* before = nullptr;
    if (last->IsCommon(end) || last->EndpointIndexOf(end) >= 0) {
        out.push_back(end);
        before = linkBeforeLast(*last, end);
    }
    // Bounded like every other walk, so links that loop cannot hang the caller.
    for (int steps = 0; before; ++steps) {
        if (steps >= kRouteStepLimit) return false;
        AbstractChannel* joint = jointChannel(*before, p);
        if (!joint) return false;
        out.push_back(joint);
        AbstractConnection* next = before->NextOnRoute(p);
        p = before;
        before = next;
    }
    if (!p->IsCommon(first) && p->EndpointIndexOf(first) < 0) return false;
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
