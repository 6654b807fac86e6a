#include "switch/routing/AbstractChannel.h"

#include <algorithm>

#include "switch/routing/AbstractConnection.h"

namespace path {

bool AbstractChannel::HasConnection(const AbstractConnection* connection) const {
    return std::find(connections.begin(), connections.end(), connection) != connections.end();
}

void AbstractChannel::RemoveConnection(const AbstractConnection* connection) {
    auto it = std::find(connections.begin(), connections.end(), connection);
    if (it == connections.end()) return;
    *it = connections.back();
    connections.pop_back();
}

void AbstractChannel::AddConnection(AbstractConnection* connection) {
    if (!attaching) {
        attaching = true;
        pendingConnections = std::move(connections);
        connections.clear();
        std::sort(pendingConnections.begin(), pendingConnections.end(), AbstractConnection::CreatedBefore);
    }
    // Connections mostly arrive in the order they were made: then the newest goes last without a
    // search through the older ones, which a large card has long pushed out of the cache.
    if (pendingConnections.empty() ||
        AbstractConnection::CreatedBefore(pendingConnections.back(), connection)) {
        pendingConnections.push_back(connection);
        return;
    }
    auto at = std::lower_bound(pendingConnections.begin(), pendingConnections.end(), connection,
                               AbstractConnection::CreatedBefore);
    if (at == pendingConnections.end() || *at != connection) pendingConnections.insert(at, connection);
}

void AbstractChannel::CommitConnections(bool save) {
    if (connections.empty() && attaching) {
        connections = std::move(pendingConnections);
        pendingConnections.clear();
        attaching = false;
    }
    if (save) savedConnections = connections;
}

} // namespace path
