#pragma once
// One request to each node of a set, and the replies read as they come, from whichever node
// answers first, until every node has answered or the client's budget is spent. A node that never
// answers costs the others nothing, on the connection its host shares with them too: their replies
// are read while its own is still awaited. A node left without an answer owes its reply
// (tarloNoteGivenUp): it answers no later request, and the node's next request goes on a
// connection opened anew.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/tarlo/TarloClient.h"
#include "link/tarlo/TarloStatus.h"

struct TarloRoundNode {
    int node = -1;
    // The reply's item count (0 for a simulated client or a reply without data), or the failure:
    // TARLO_TIMEOUT when no reply came in time.
    int result = TARLO_TIMEOUT;
    std::int32_t status = 0; // the reply's first item, by the cards' convention a status
    std::uint8_t flag = 0;   // its second item, for a "%4 %1" reply

    bool answered() const { return result >= 0; }
};

// A round of one request without data, `command`, to every node of a list.
class TarloRound {
public:
    using Clock = std::chrono::steady_clock;

    TarloRound(TarloClient* client, std::uint32_t command, std::vector<TarloRoundNode>& nodes);
    // A round that unwinds (a cancellation, a stop pulled for the session) leaves the connections
    // of the nodes still awaited: nothing half read or owed on them can answer a later request.
    ~TarloRound();
    TarloRound(const TarloRound&) = delete;
    TarloRound& operator=(const TarloRound&) = delete;

    // Every request leaves, before any reply is awaited; a node whose request fails has its result.
    void send();
    // Reads each node's reply ~command of the shape `replyFormat` ("%4" or "%4 %1") as it comes,
    // until every node answered or the deadline passed.
    void read(const char* replyFormat, Clock::time_point deadline);

private:
    void failOn(TarloConnection* connection, int rc);
    void failClosed();
    TarloConnection* readable(int ms);

    TarloClient* client_;
    std::uint32_t command_;
    std::vector<TarloRoundNode>& nodes_;
    std::vector<std::size_t> waiting_; // positions in nodes_ of the nodes still awaited
    bool done_ = false;
};

// Sends and reads one round within the client's budget as it stands.
void tarloRound(TarloClient* client, std::uint32_t command, const char* replyFormat,
                std::vector<TarloRoundNode>& nodes);
