#pragma once
// A channel's name and the connections attached to it. The list order is the order in which the
// route search visits them: creation order of the connections, so routes do not depend on where
// objects happen to be allocated.
#include <string>
#include <utility>
#include <vector>

#include "switch/routing/Channel.h"

namespace path {

class AbstractConnection;

class AbstractChannel : public Channel {
public:
    explicit AbstractChannel(std::string channelName = {}) : name(std::move(channelName)) {}

    void ResetState() override { connections = savedConnections; }

    const std::vector<AbstractConnection*>& GetConnections() const { return connections; }
    int GetConnectionCount() const { return static_cast<int>(connections.size()); }
    bool HasConnection(const AbstractConnection* connection) const;
    // The last entry takes the removed one's place; a connection not listed changes nothing.
    void RemoveConnection(const AbstractConnection* connection);

    // Attaching connections: AddConnection gathers them (each once), CommitConnections makes the
    // gathered set the current list and, with save, the configured list that ResetState restores.
    void AddConnection(AbstractConnection* connection);
    void CommitConnections(bool save);

    std::string name;

private:
    std::vector<AbstractConnection*> connections;
    std::vector<AbstractConnection*> savedConnections;
    std::vector<AbstractConnection*> pendingConnections; // sorted by creation order while attaching
    bool attaching = false;
};

} // namespace path
