/*
 * Builds, changes and closes client handles. Creation turns address records into node entries,
 * connects all their connections in one call, and only then gives out slots, because that step
 * also sorts out nodes whose connection failed. Entries and connections live in std::list, so the
 * raw pointers held in the node vector, the slot tables and the entries stay valid while others
 * are added or removed. A node keeps its index for the life of the client; dropping it leaves a
 * null in the node vector.
 */
#include "link/tarlo/TarloClient.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "link/tarlo/TarloStatus.h"
#include "link/tarlo/TarloTransport.h"
#include "link/tarlo/TarloWire.h"

namespace {

struct ParsedAddress {
    std::string host;
    int port = tarlo_wire::kDefaultPort;
    int slot = 0;
};

// Reads one decimal field the way "%d" does: blanks, an optional sign, digits. False when there
// is none or it does not fit an int.
bool readNumber(const char*& p, int& value) {
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    // strtol would report a missing number as 0, so a digit is demanded first. It also returns a
    // long, which can be wider than int, hence the range check below.
    if (*p < '0' || *p > '9') return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(start, &end, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int>(v);
    p = end;
    return true;
}

// "host port slot", or "host slot" on the default port.
bool parseAddress(const std::string& address, ParsedAddress& out) {
    const char* p = address.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* hostEnd = p;
    while (*hostEnd && *hostEnd != ' ' && *hostEnd != '\t')
        ++hostEnd;
    if (hostEnd == p) return false;
    out.host.assign(p, hostEnd);
    p = hostEnd;
    int first = 0;
    int second = 0;
    if (!readNumber(p, first)) return false;
    // The meaning of the first number depends on the second: "host 5000 3" is port 5000 and slot
    // 3, while "host 3" is slot 3 on the default port.
    if (readNumber(p, second)) {
        out.port = first;
        out.slot = second;
    } else {
        out.slot = first;
    }
    // A slot must fit the single byte it gets in the frame header.
    return out.slot >= 0 && out.slot <= 255;
}

// Hosts are compared as text, so two names for one machine give two connections. Null makes
// takeRecords create a new one.
TarloConnection* findConnection(TarloClient* client, const ParsedAddress& a) {
    for (auto& c : client->connections)
        if (c->host == a.host && c->port == a.port) return c.get();
    return nullptr;
}

bool connectionInUse(const TarloClient* client, const TarloConnection* c) {
    return std::any_of(client->entries.begin(), client->entries.end(),
                       [&](const TarloNodeEntry& e) { return e.connection == c; });
}

void freeConnection(TarloClient* client, TarloConnection* c) {
    // The client's receive state may point at this connection and must be cleared before the
    // object goes.
    if (client->receiveConnection == c) {
        client->receiveConnection = nullptr;
        client->receiveNode = -1;
    }
    client->connections.remove_if([&](const std::unique_ptr<TarloConnection>& p) { return p.get() == c; });
}

// Unlinks one node entry; its connection goes with it when nothing else uses it.
void dropEntry(TarloClient* client, int index) {
    TarloNodeEntry* e = client->nodes[index];
    TarloConnection* c = e->connection;
    // A node dropped as a duplicate finds the earlier node in its cell; the comparison keeps that
    // node reachable.
    if (static_cast<std::size_t>(e->slot) < c->slotTable.size() && c->slotTable[e->slot] == e)
        c->slotTable[e->slot] = nullptr;
    client->nodes[index] = nullptr;
    client->entries.remove_if([&](const TarloNodeEntry& x) { return &x == e; });
    // The entry is already out of the list here, so the search sees only the other users of the
    // connection.
    if (!connectionInUse(client, c)) freeConnection(client, c);
}

void failRecord(TarloNode* record, int status, TarloNodeList* failed) {
    record->status = status;
    tarloMoveNode(record, failed);
}

// Numbers the records and gives each usable one a node entry and a connection.
void takeRecords(TarloClient* client, int flags, TarloNodeList* input, TarloNodeList* ok,
                 TarloNodeList* failed, std::vector<TarloNode*>& records) {
    int number = 0;
    while (!input->empty()) {
        TarloNode* record = &input->front();
        record->nodeIndex = number++;
        record->status = TARLO_NOT_INITIALIZED;
        records.push_back(record);
        if (record->address.size() > TarloNode::kMaxAddress) {
            failRecord(record, TARLO_BAD_ADDRESS, failed);
            continue;
        }
        // A record without an address counts as usable but gets no entry, so its place in the node
        // vector stays null and calls that need a connection refuse its index.
        if (record->address.empty()) {
            record->status = 0;
            tarloMoveNode(record, ok);
            continue;
        }
        ParsedAddress a;
        if (!parseAddress(record->address, a)) {
            failRecord(record, TARLO_BAD_ADDRESS, failed);
            continue;
        }
        TarloConnection* c = (flags & TARLO_FLAG_NO_SHARING) ? nullptr : findConnection(client, a);
        bool own = false;
        try {
            if (!c) {
                auto created = std::make_unique<TarloConnection>();
                created->host = a.host.substr(0, TarloNode::kMaxAddress);
                created->port = a.port;
                client->connections.push_back(std::move(created));
                c = client->connections.back().get();
                own = true;
            }
            client->entries.push_back({c, a.slot, record->nodeIndex});
            tarloMoveNode(record, ok);
        } catch (const std::bad_alloc&) {
            // Only a connection made for this very record is undone; a shared one still serves
            // earlier nodes. If adding it to the list was what failed, its unique_ptr has freed it
            // already.
            if (own) freeConnection(client, c);
            failRecord(record, TARLO_NO_MEMORY, failed);
        }
    }
}

// Every node takes its slot on its connection; a slot taken twice fails the later node.
void assignSlots(TarloClient* client, std::vector<TarloNode*>& records, TarloNodeList* failed) {
    for (auto& c : client->connections) {
        int highest = -1;
        for (const auto& e : client->entries)
            if (e.connection == c.get()) highest = std::max(highest, e.slot);
        // The table reaches just to the highest slot in use: slots 0 and 5 give six cells. Readers
        // must therefore check its size before they look up a slot.
        c->slotTable.assign(static_cast<std::size_t>(highest + 1), nullptr);
    }
    for (std::size_t i = 0; i < client->nodes.size(); ++i) {
        TarloNodeEntry* e = client->nodes[i];
        if (!e) continue;
        TarloNodeEntry*& cell = e->connection->slotTable[e->slot];
        if (!cell) {
            cell = e;
            continue;
        }
        // The status is written and the record moved before the entry goes. The connection
        // survives, since the node that holds the cell still uses it.
        failRecord(records[i], TARLO_DUPLICATE, failed);
        dropEntry(client, static_cast<int>(i));
    }
    for (std::size_t i = 0; i < client->nodes.size(); ++i) {
        TarloNodeEntry* e = client->nodes[i];
        if (!e) continue;
        // The connection's result becomes the node's status, replacing TARLO_NOT_INITIALIZED. When
        // a shared connection failed, each of its nodes is failed in turn and the last one takes
        // the connection with it.
        records[i]->status = e->connection->status;
        if (records[i]->status != 0) {
            tarloMoveNode(records[i], failed);
            dropEntry(client, static_cast<int>(i));
        }
    }
}

} // namespace

int tarloClientCreate(TarloClient** out, int flags, TarloNodeList* input, TarloNodeList* ok,
                      TarloNodeList* failed) {
    if (!out || !input || !ok || !failed) return TARLO_BAD_HANDLE;
    std::unique_ptr<TarloClient> client;
    try {
        client = std::make_unique<TarloClient>();
        client->flags = flags;
        ok->clear();
        failed->clear();
        if (!(flags & TARLO_FLAG_NO_CONNECT)) {
            std::vector<TarloNode*> records;
            takeRecords(client.get(), flags, input, ok, failed, records);
            // Sized by all records, failed ones included, so that a record's nodeIndex and its
            // place in this vector agree.
            client->nodes.assign(records.size(), nullptr);
            for (auto& e : client->entries)
                client->nodes[e.index] = &e;
            // Connecting works on a copy, which leaves the client's own budget whole for later
            // waits.
            TarloBudget budget = client->budget;
            int rc = tarloConnectAll(&client->connections, &budget);
            if (rc < 0) {
                *out = nullptr;
                return rc;
            }
            assignSlots(client.get(), records, failed);
        }
    } catch (const std::bad_alloc&) {
        *out = nullptr;
        return TARLO_NO_MEMORY;
    }
    *out = client.release();
    return 0;
}

int tarloClientClose(TarloClient* client) {
    if (!client) return TARLO_BAD_HANDLE;
    delete client;
    return 0;
}

int tarloRemoveConnection(TarloClient* client, int node) {
    if (!client) return TARLO_BAD_HANDLE;
    if (!tarloNodeEntry(client, node)) return TARLO_BAD_INDEX;
    dropEntry(client, node);
    return 0;
}

int tarloLeaveConnection(TarloClient* client, int node) {
    if (!client) return TARLO_BAD_HANDLE;
    TarloNodeEntry* entry = tarloNodeEntry(client, node);
    if (!entry) return TARLO_BAD_INDEX;
    TarloConnection* c = entry->connection;
    // The entry stays, so the node index remains usable; only the frame being read on this
    // connection is forgotten.
    if (client->receiveConnection == c) {
        client->receiveConnection = nullptr;
        client->receiveNode = -1;
    }
    tarloAbandonConnection(c);
    return 0;
}

int tarloClientAdoptSocket(TarloClient** out, int flags, int socket, const int* slots, int count) {
    if (!out || socket < 0 || count < 0 || (count > 0 && !slots)) return TARLO_BAD_HANDLE;
    try {
        auto client = std::make_unique<TarloClient>();
        client->flags = flags;
        auto c = std::make_unique<TarloConnection>();
        c->host = "socket";
        c->socket = TarloSocket(socket);
        c->adopted = true;
        if (int rc = tarloEnterWaitingMode(socket); rc < 0) return rc;
        TarloConnection* conn = c.get();
        client->connections.push_back(std::move(c));
        client->nodes.assign(static_cast<std::size_t>(count), nullptr);
        conn->slotTable.assign(256, nullptr);
        for (int i = 0; i < count; ++i) {
            // A slot out of range or already taken leaves its node without an entry instead of
            // failing the call: slots {3, 3, 300} give node 0 slot 3 and leave nodes 1 and 2 null.
            if (slots[i] < 0 || slots[i] > 255 || conn->slotTable[slots[i]]) continue;
            client->entries.push_back({conn, slots[i], i});
            client->nodes[i] = conn->slotTable[slots[i]] = &client->entries.back();
        }
        *out = client.release();
        return 0;
    } catch (const std::bad_alloc&) {
        return TARLO_NO_MEMORY;
    }
}
