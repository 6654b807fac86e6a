#pragma once
// The Tarlo client handle: a set of nodes (card slots) reached over TCP connections, one shared
// connection per host and port. Plain procedural code: every function returns an int, zero or more
// on success and a negative TarloStatus on failure; nothing throws.
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "link/tarlo/TarloBudget.h"
#include "link/tarlo/TarloNode.h"
#include "link/tarlo/TarloSocket.h"

enum TarloClientFlags : int {
    TARLO_FLAG_NO_CONNECT = 0x01,    // the client is created without nodes or connections
    TARLO_FLAG_NO_SHARING = 0x02,    // every node gets a connection of its own
    TARLO_FLAG_SIMULATED = 0x10,     // commands and replies succeed without any I/O
    TARLO_FLAG_SKIP_UNMATCHED = 0x20 // replies that are not the awaited one are dropped
};

constexpr int kTarloBufferBytes = 4096;

struct TarloNodeEntry;

struct TarloConnection {
    std::string host;
    int port = 0;
    TarloSocket socket;

    std::array<std::uint8_t, kTarloBufferBytes> sendBuffer{};
    int sendFill = 0;
    std::array<std::uint8_t, kTarloBufferBytes> receiveBuffer{};
    int receivePosition = 0; // the unread bytes lie at [position, position + unread)
    int receiveUnread = 0;

    int sendCounter = 0;     // frames written, both kinds
    int receiveCounter = -1; // frames read; the first frame read is number 0
    int serviceCounter = 0;
    int frameUnread = 0; // bytes of the current received frame not yet taken; 0 = at a boundary
    int frameNode = -1;  // node of the current received frame, -1 when its slot has no node
    int status = 0;      // last failure of connecting or sending
    // Leftovers of a reply whose reading was given up part-way: the rest of the current frame, and
    // a data frame whose header frame was read but which had not arrived. Dropped before anything
    // else is read on the connection.
    bool dropCurrent = false;
    bool dropNextData = false;
    // Left by a cancelled long wait (its socket is closed): the next request opens it anew.
    bool reopen = false;
    // A reply on it was given up on: the stream may still carry it, or never will (a card that
    // dropped the request). Replies owed to other nodes are still read from it, but the next request
    // leaves it first and goes on a connection opened anew, where no late reply can come and none
    // is waited for.
    bool stale = false;
    // Made from a socket the client was handed: it has no host to be opened anew, so its late
    // replies are only counted and dropped.
    bool adopted = false;

    std::vector<TarloNodeEntry*> slotTable; // node by slot number
};

struct TarloNodeEntry {
    TarloConnection* connection;
    int slot;
    int index;
    // Replies still owed for requests whose wait ran out, while their connection lives (it is left
    // at the next request): a card answers its requests in order, so the next replies from this
    // slot are those late ones; they are dropped when they come, and a late reply never answers a
    // later request.
    int lateReplies = 0;
};

struct TarloClient {
    int flags = 0;
    std::list<TarloNodeEntry> entries;
    std::vector<TarloNodeEntry*> nodes; // by node index; null for a node without entry
    bool sendPending = false;
    int receiveNode = -1;                         // node of the frame being read
    TarloConnection* receiveConnection = nullptr; // connection of the frame being read
    TarloBudget budget;
    std::list<std::unique_ptr<TarloConnection>> connections;
};

// The entry of node index `node`, or null when the index names no node.
TarloNodeEntry* tarloNodeEntry(TarloClient* client, int node);

// Builds a client from the records of `input`, numbered in order. Every record leaves the input
// list: usable ones go to `ok` (status 0), the others to `failed` with the reason in their status.
// 0 when the client exists, whatever became of single nodes.
int tarloClientCreate(TarloClient** out, int flags, TarloNodeList* input, TarloNodeList* ok,
                      TarloNodeList* failed);
// Closes every socket and frees the client; bytes not yet sent are dropped.
int tarloClientClose(TarloClient* client);
// Removes one node; its connection goes when no other node uses it.
int tarloRemoveConnection(TarloClient* client, int node);
// Leaves the connection of a node whose reply was given up on: it is closed at once, so that the
// card drops the request and no reply it owed can answer a later one, and the next request to
// any node of it opens it anew. The replies still owed to its other nodes go with it.
int tarloLeaveConnection(TarloClient* client, int node);

// A client over a socket that is already connected (one end of a socket pair, an accepted
// socket), with node i at slots[i]. Lets the stack be driven by a scripted peer.
int tarloClientAdoptSocket(TarloClient** out, int flags, int socket, const int* slots, int count);
