/*
 * Holds one connection of the routing graph: a common channel, a set of endpoint channels, its
 * partners and the marks and links a route search leaves on it. Neighbours are found through the
 * channels, by asking whether the common or an endpoint channel also lists the other connection.
 * The links then let a finished route be followed from one connection to the next.
 */
#include "switch/routing/AbstractConnection.h"

#include <algorithm>
#include <atomic>

#include "switch/routing/BaseConnection.h"

namespace path {

namespace {
// Relaxed order is enough: the atomic increment alone makes the serials distinct, and no other
// data is published through it.
std::atomic<std::uint64_t> nextCreationSerial{0};
}

// A negative count is raised to 0, as converting it to size_t would ask for an enormous vector.
AbstractConnection::AbstractConnection(int endpointCount)
    : endpoints(static_cast<std::size_t>(std::max(endpointCount, 0)), nullptr),
      creationSerial(nextCreationSerial.fetch_add(1, std::memory_order_relaxed)) {}

// Clears only what a search leaves behind; channels, partners and the creation serial stay.
void AbstractConnection::ResetState() {
    commonLink = nullptr;
    endpointLink = nullptr;
    endpointLinkIndex = -1;
    commonVisited = commonReached = commonDistance = 0;
    endpointVisited = endpointsReached = endpointDistance = 0;
    partnerMark = 0;
}

AbstractChannel* AbstractConnection::GetEndpoint(int i) const {
    return i >= 0 && i < GetEndpointCount() ? endpoints[static_cast<std::size_t>(i)] : nullptr;
}

bool AbstractConnection::SharesCommonWith(const AbstractConnection* c) const {
    if (!c || c == this || !common) return false;
    return common->HasConnection(c);
}

int AbstractConnection::EndpointIndexLinking(const AbstractConnection* c) const {
    if (!c || c == this) return -1;
    for (int i = 0; i < GetEndpointCount(); ++i)
        if (endpoints[i] && endpoints[i]->HasConnection(c)) return i;
    return -1;
}

int AbstractConnection::EndpointIndexOf(const AbstractChannel* channel) const {
    if (!channel) return -1;
    auto it = std::find(endpoints.begin(), endpoints.end(), channel);
    return it == endpoints.end() ? -1 : static_cast<int>(it - endpoints.begin());
}

int AbstractConnection::PartnerIndexOf(const AbstractConnection* c) const {
    for (std::size_t i = 0; i < partners.size(); ++i)
        if (partners[i] == c) return static_cast<int>(i);
    return -1;
}

// A route that came in from c through the common channel leaves by the endpoint link, and one that
// came in through an endpoint leaves by the common link. The common side is tested first, so it
// wins if c touches both. Null means c is no neighbour.
AbstractConnection* AbstractConnection::NextOnRoute(const AbstractConnection* c) const {
    if (SharesCommonWith(c) || nonExclusive) return endpointLink;
    if (EndpointIndexLinking(c) >= 0) return commonLink;
    return nullptr;
}

void AbstractConnection::ClearEndpointLink() {
    endpointLink = nullptr;
    endpointLinkIndex = -1;
}

// The mark goes on the partners, not on this connection. Both visit methods write the same
// partnerMark, so it does not tell which side was visited.
void AbstractConnection::MarkCommonVisited(std::int32_t generation) {
    commonVisited = generation;
    for (BaseConnection* p : partners)
        if (p) p->partnerMark = generation;
}

void AbstractConnection::MarkEndpointVisited(std::int32_t generation) {
    endpointVisited = generation;
    for (BaseConnection* p : partners)
        if (p) p->partnerMark = generation;
}

} // namespace path
