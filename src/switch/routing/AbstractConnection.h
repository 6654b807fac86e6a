#pragma once
// What every connection shares: the common channel, the endpoint channels (position i is endpoint
// i), the ganged partners, and the marks and back-links the route search leaves behind. A route is
// kept as back-links: each connection on it points to the one before it.
#include <cstdint>
#include <string>
#include <vector>

#include "switch/routing/AbstractChannel.h"
#include "switch/routing/Connection.h"

namespace path {

class BaseConnection;

class AbstractConnection : public Connection {
public:
    explicit AbstractConnection(int endpointCount);
    AbstractConnection(const AbstractConnection&) = delete;
    AbstractConnection& operator=(const AbstractConnection&) = delete;

    void ResetState() override;

    AbstractChannel* GetEndpoint(int i) const;
    int GetEndpointCount() const { return static_cast<int>(endpoints.size()); }
    bool IsMultiPosition() const { return endpoints.size() > 1; }
    bool IsNonExclusive() const { return nonExclusive; }
    bool IsCommon(const AbstractChannel* channel) const { return channel && channel == common; }
    // Whether c is attached to this connection's common channel.
    bool SharesCommonWith(const AbstractConnection* c) const;
    // First position whose endpoint channel also carries c; -1 when none.
    int EndpointIndexLinking(const AbstractConnection* c) const;
    int EndpointIndexOf(const AbstractChannel* channel) const;
    int PartnerIndexOf(const AbstractConnection* c) const;
    // The connection before this one on a route, given that c follows this one.
    AbstractConnection* NextOnRoute(const AbstractConnection* c) const;

    void ClearCommonLink() { commonLink = nullptr; }
    void ClearEndpointLink();
    // Visiting a side also marks every ganged partner, which then checks its positions.
    void MarkCommonVisited(std::int32_t generation);
    void MarkEndpointVisited(std::int32_t generation);
    bool IsCommonVisited(std::int32_t generation) const { return commonVisited == generation; }
    bool IsEndpointVisited(std::int32_t generation) const { return endpointVisited == generation; }
    bool IsPartnerVisited(std::int32_t generation) const { return partnerMark == generation; }
    void MarkCommonReached(std::int32_t generation) { commonReached = generation; }
    void MarkEndpointsReached(std::int32_t generation) { endpointsReached = generation; }
    bool IsCommonReached(std::int32_t generation) const { return commonReached == generation; }
    bool AreEndpointsReached(std::int32_t generation) const { return endpointsReached == generation; }

    // Orders connections by creation, the order in which channels list them.
    static bool CreatedBefore(const AbstractConnection* a, const AbstractConnection* b) {
        return a->creationSerial < b->creationSerial;
    }

    AbstractChannel* common = nullptr;
    std::vector<AbstractChannel*> endpoints;
    std::vector<BaseConnection*> partners; // ganged connections, this one included
    std::string name;
    bool nonExclusive = false; // positions may be closed together: enter at one endpoint, leave at another

    // Search state, written only by the route search.
    AbstractConnection* commonLink = nullptr;
    std::int32_t commonVisited = 0;
    std::int32_t commonReached = 0;
    std::int32_t commonDistance = 0;
    AbstractConnection* endpointLink = nullptr;
    std::int32_t endpointLinkIndex = -1;
    std::int32_t endpointVisited = 0;
    std::int32_t endpointsReached = 0;
    std::int32_t endpointDistance = 0;
    std::int32_t partnerMark = 0;

private:
    std::uint64_t creationSerial;
};

} // namespace path
