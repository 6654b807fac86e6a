/*
 * Writes and reads frames: a four-field header of marker, slot and length, followed by the items
 * of a format in big-endian order. Packing walks the arguments twice, first to find the length the
 * header must announce, then to copy the values into the connection's send buffer, which is
 * flushed when full and before a receive. Receiving first drops leftovers, then reads a header if
 * no frame is open, then takes items while frameUnread counts down. That counter, not the amount
 * buffered, marks where a frame ends, since bytes of later frames may already be in the buffer.
 */
#include "link/tarlo/TarloFrame.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "link/tarlo/TarloArgs.h"
#include "link/tarlo/TarloFormat.h"
#include "link/tarlo/TarloStatus.h"
#include "link/tarlo/TarloTransport.h"
#include "link/tarlo/TarloWire.h"

namespace {

using namespace tarlo_wire;

// Walks the items of a format, handing each one with its pointer arguments to the step.
template <class ScalarStep, class ArrayStep>
int walkItems(const char* format, TarloArgs& args, ScalarStep&& scalar, ArrayStep&& array) {
    return tarloWalkFormat(format, [&](const TarloItem& item) {
        if (!item.array) return scalar(item, args.next());
        // The two pointers are taken in separate statements because the order in which call
        // arguments are evaluated is not fixed; the count pointer must be read first.
        void* countPointer = args.next();
        void* arrayPointer = args.next();
        return array(item, static_cast<std::int32_t*>(countPointer), static_cast<void**>(arrayPointer));
    });
}

// Reads a value in the host's byte order through memcpy, so the address need not be aligned. The
// default case stands for 8 bytes, as tarloWalkFormat lets only sizes 1, 2, 4 and 8 through.
std::uint64_t loadHost(const std::uint8_t* from, int size) {
    switch (size) {
    case 1:
        return *from;
    case 2: {
        std::uint16_t v;
        std::memcpy(&v, from, 2);
        return v;
    }
    case 4: {
        std::uint32_t v;
        std::memcpy(&v, from, 4);
        return v;
    }
    default: {
        std::uint64_t v;
        std::memcpy(&v, from, 8);
        return v;
    }
    }
}

void storeHost(std::uint8_t* to, std::uint64_t v, int size) {
    // The value is narrowed before it is copied: copying the first bytes of the 64-bit value
    // itself would pick the wrong end on a big-endian host.
    std::uint8_t v1 = static_cast<std::uint8_t>(v);
    std::uint16_t v2 = static_cast<std::uint16_t>(v);
    std::uint32_t v4 = static_cast<std::uint32_t>(v);
    switch (size) {
    case 1:
        std::memcpy(to, &v1, 1);
        break;
    case 2:
        std::memcpy(to, &v2, 2);
        break;
    case 4:
        std::memcpy(to, &v4, 4);
        break;
    default:
        std::memcpy(to, &v, 8);
    }
}

void putBigEndian(std::uint8_t* to, std::uint64_t v, int size) {
    // Filled from the last byte backwards, so the lowest byte lands at the end whatever the host's
    // order: 0x0102 in two bytes becomes 01 02.
    for (int i = size - 1; i >= 0; --i, v >>= 8)
        to[i] = static_cast<std::uint8_t>(v);
}

std::uint64_t getBigEndian(const std::uint8_t* from, int size) {
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | from[i];
    return v;
}

// The wire bytes of one element (8 for a pair: each 32-bit word big-endian, in memory order).
void encodeElement(const std::uint8_t* host, const TarloItem& item, std::uint8_t* wire) {
    if (item.pair) {
        // Each word is converted alone, so the words keep their places. On a little-endian host
        // the words 1, 2 go out as 1, 2, where a plain 8-byte item would send 2 first.
        putBigEndian(wire, loadHost(host, 4), 4);
        putBigEndian(wire + 4, loadHost(host + 4, 4), 4);
    } else {
        putBigEndian(wire, loadHost(host, item.size), item.size);
    }
}

void decodeElement(const std::uint8_t* wire, const TarloItem& item, std::uint8_t* host) {
    if (item.pair) {
        storeHost(host, getBigEndian(wire, 4), 4);
        storeHost(host + 4, getBigEndian(wire + 4, 4), 4);
    } else {
        storeHost(host, getBigEndian(wire, item.size), item.size);
    }
}

int sendFree(const TarloConnection* c) {
    return kTarloBufferBytes - c->sendFill;
}

// Empties the send buffers so that `bytes` more fit into this connection's buffer.
int makeRoom(TarloClient* client, TarloConnection* c, int bytes) {
    if (sendFree(c) >= bytes) return 0;
    // The frame under way may not be marked as pending yet, since tarloPackFrameV does that only
    // after its last item.
    client->sendPending = true;
    int rc = tarloFlush(client);
    if (rc < 0) return rc;
    // A flush can report success and still leave too little room here; that ends the packing
    // instead of writing past the buffer.
    return sendFree(c) >= bytes ? 0 : TARLO_INTERNAL;
}

int packBlock(TarloClient* client, TarloConnection* c, const std::uint8_t* from, std::int64_t bytes) {
    while (bytes > 0) {
        // One free byte is enough to go on, so a block may be split anywhere. With 4000 bytes in
        // the buffer, a block of 200 puts in 96, has the buffer flushed, and puts in the other
        // 104.
        if (int rc = makeRoom(client, c, 1); rc < 0) return rc;
        int chunk = static_cast<int>(std::min<std::int64_t>(bytes, sendFree(c)));
        std::memcpy(c->sendBuffer.data() + c->sendFill, from, chunk);
        c->sendFill += chunk;
        from += chunk;
        bytes -= chunk;
    }
    return 0;
}

int packElements(TarloClient* client, TarloConnection* c, const TarloItem& item, const void* from,
                 std::int64_t count) {
    auto* p = static_cast<const std::uint8_t*>(from);
    // Single bytes have no byte order and go as one block. Larger elements are converted one at a
    // time, and each is written whole, so room for the full element is needed first.
    if (item.size == 1) return packBlock(client, c, p, count);
    for (std::int64_t i = 0; i < count; ++i, p += item.size) {
        if (int rc = makeRoom(client, c, item.size); rc < 0) return rc;
        encodeElement(p, item, c->sendBuffer.data() + c->sendFill);
        c->sendFill += item.size;
    }
    return 0;
}

} // namespace

TarloNodeEntry* tarloNodeEntry(TarloClient* client, int node) {
    // An index outside the vector and the index of a removed node both give null, so callers need
    // one test only. The client itself must not be null.
    if (node < 0 || static_cast<std::size_t>(node) >= client->nodes.size()) return nullptr;
    return client->nodes[node];
}

namespace {

TarloConnection* connectionOf(TarloClient* client, int node) {
    TarloNodeEntry* entry = tarloNodeEntry(client, node);
    return entry ? entry->connection : nullptr;
}

// Moves the unread bytes to the start of the receive buffer.
void compact(TarloConnection* c) {
    // Source and target can overlap, which memmove allows and memcpy does not.
    std::memmove(c->receiveBuffer.data(), c->receiveBuffer.data() + c->receivePosition, c->receiveUnread);
    c->receivePosition = 0;
}

void consume(TarloConnection* c, int bytes) {
    c->receivePosition += bytes;
    c->receiveUnread -= bytes;
    // An empty buffer starts again at the front, which gives the next receive the full space
    // without moving anything.
    if (c->receiveUnread == 0) c->receivePosition = 0;
}

// Takes payload bytes, so both the buffer and the frame count go down. Header bytes go through
// consume instead, because they are not part of the announced length.
void consumeFrame(TarloClient* client, TarloConnection* c, int bytes) {
    consume(c, bytes);
    c->frameUnread -= bytes;
    // At the end of the frame the node is forgotten but receiveConnection stays set.
    if (c->frameUnread == 0 && client->receiveConnection == c) client->receiveNode = -1;
}

// Makes at least `bytes` of the current frame (bytes <= its unread rest) available in the buffer.
// Whatever else has arrived is taken in the same call; bytes beyond the frame stay buffered for
// the frames that follow, and the frame accounting never lets an item take them.
int fill(TarloClient* client, TarloConnection* c, int bytes) {
    while (c->receiveUnread < bytes) {
        int tail = c->receivePosition + c->receiveUnread;
        // Bytes are moved only when the missing part does not fit behind the unread ones. With
        // position 4090, 4 bytes unread and 8 wanted, 2 bytes are free but 4 are missing, so the 4
        // unread bytes move to the front.
        if (kTarloBufferBytes - tail < bytes - c->receiveUnread) {
            compact(c);
            tail = c->receiveUnread;
        }
        const int need = std::min(bytes, c->frameUnread) - c->receiveUnread;
        // The receive gets a copy, so the client's budget is not used up and each fill starts with
        // the full time.
        TarloBudget budget = client->budget;
        int got = tarloRecvSome(c, c->receiveBuffer.data() + tail, need, kTarloBufferBytes - tail, &budget);
        if (got < 0) return got;
        c->receiveUnread += got;
        // Too few bytes after the receive count as a timeout. What did arrive stays buffered and
        // counted, so a later call can go on from there.
        if (got == 0 || c->receiveUnread < bytes) return TARLO_TIMEOUT;
    }
    return 0;
}

// Copies straight out of the buffer, refilling it whenever it runs dry. The caller must have
// checked bytes against frameUnread: once the frame is used up the chunk would be 0 and the loop
// would make no progress.
int unpackBlock(TarloClient* client, TarloConnection* c, std::uint8_t* to, std::int64_t bytes) {
    while (bytes > 0) {
        if (c->receiveUnread == 0)
            if (int rc = fill(client, c, 1); rc < 0) return rc;
        int chunk =
            static_cast<int>(std::min<std::int64_t>(bytes, std::min(c->receiveUnread, c->frameUnread)));
        std::memcpy(to, c->receiveBuffer.data() + c->receivePosition, chunk);
        consumeFrame(client, c, chunk);
        to += chunk;
        bytes -= chunk;
    }
    return 0;
}

// Elements whose bytes were checked to lie inside the current frame.
int unpackElements(TarloClient* client, TarloConnection* c, const TarloItem& item, void* to,
                   std::int64_t count) {
    auto* p = static_cast<std::uint8_t*>(to);
    if (item.size == 1) return unpackBlock(client, c, p, count);
    for (std::int64_t i = 0; i < count; ++i, p += item.size) {
        // The whole element is brought together in the buffer before it is decoded, since its
        // bytes may have arrived in separate receives.
        if (int rc = fill(client, c, item.size); rc < 0) return rc;
        decodeElement(c->receiveBuffer.data() + c->receivePosition, item, p);
        consumeFrame(client, c, item.size);
    }
    return 0;
}

} // namespace

// Finds the payload length and checks the pointers before anything is written, so a bad argument
// leaves no half frame behind. For "%2 %a4" with a count of 3 the length is 2 + 4 + 12 = 18 and
// items becomes 3.
int tarloSizeItems(const char* format, TarloArgs& args, int& items) {
    std::int64_t length = 0;
    auto scalar = [&](const TarloItem& item, void* p) {
        // The casts give every return of the lambda the type int, which its deduced return type
        // requires.
        if (!p) return static_cast<int>(TARLO_BAD_BUFFER);
        length += item.size;
        return 0;
    };
    auto array = [&](const TarloItem& item, std::int32_t* count, void** elements) {
        if (!count) return static_cast<int>(TARLO_BAD_BUFFER);
        if (*count < 0) return static_cast<int>(TARLO_BAD_SIZE);
        // An empty array needs no element pointer; only its count goes on the wire.
        if (*count > 0 && (!elements || !*elements)) return static_cast<int>(TARLO_BAD_BUFFER);
        length += 4 + std::int64_t{*count} * item.size;
        // a length this far out is refused anyway; stop adding before the sum can overflow
        if (length > kMaxPayload) length = kMaxPayload + 1;
        return 0;
    };
    int rc = walkItems(format, args, scalar, array);
    if (rc < 0) return rc;
    items = rc;
    // Anything too long comes back as kMaxPayload + 1, which fits an int and which tarloBeginFrame
    // then refuses with TARLO_BAD_SIZE.
    return static_cast<int>(std::min<std::int64_t>(length, kMaxPayload + 1));
}

// Writes only the header. The length is committed here, so the caller must follow it with exactly
// that many payload bytes, or the peer will take the next header for payload.
int tarloBeginFrame(TarloClient* client, int node, int length) {
    if (!client) return TARLO_BAD_HANDLE;
    TarloConnection* c = connectionOf(client, node);
    if (!c) return TARLO_BAD_INDEX;
    if (length < 0 || length > kMaxPayload) return TARLO_BAD_SIZE;
    if (sendFree(c) < kFrameHeaderBytes + 1) {
        // The flush result is not used: the flush covers the whole client, and what matters for
        // this frame is whether its header now fits.
        tarloFlush(client);
        if (sendFree(c) < kFrameHeaderBytes) return TARLO_INTERNAL;
    }
    std::uint8_t* h = c->sendBuffer.data() + c->sendFill;
    h[0] = kMarker;
    h[1] = static_cast<std::uint8_t>(client->nodes[node]->slot);
    putBigEndian(h + 2, static_cast<std::uint64_t>(length), 2);
    c->sendFill += kFrameHeaderBytes;
    ++c->sendCounter;
    return 0;
}

// Pointers and counts are used unchecked, so tarloSizeItems must have accepted the same arguments
// first, and the counts must not change between the two walks.
int tarloPackItems(TarloClient* client, TarloConnection* c, const char* format, TarloArgs& args) {
    auto scalar = [&](const TarloItem& item, void* p) { return packElements(client, c, item, p, 1); };
    auto array = [&](const TarloItem& item, std::int32_t* count, void** elements) {
        std::uint8_t wire[4];
        // An array goes out as its 4-byte count and then the elements: two 2-byte values 1 and 2
        // become 00 00 00 02 00 01 00 02.
        putBigEndian(wire, static_cast<std::uint32_t>(*count), 4);
        if (int rc = packBlock(client, c, wire, 4); rc < 0) return rc;
        return *count > 0 ? packElements(client, c, item, *elements, *count) : 0;
    };
    return walkItems(format, args, scalar, array);
}

// Returns the number of items, not bytes. A null format gives a frame with no payload and 0 items.
// The frame may still sit in the send buffer on return; tarloBeginReceive flushes it.
int tarloPackFrameV(TarloClient* client, int node, const char* format, std::va_list args) {
    if (!client) return TARLO_BAD_HANDLE;
    int items = 0;
    int length;
    {
        TarloArgs sizing(args);
        length = tarloSizeItems(format, sizing, items);
        if (length < 0) return length;
    }
    if (int rc = tarloBeginFrame(client, node, length); rc < 0) return rc;
    TarloArgs packing(args);
    int rc = tarloPackItems(client, client->nodes[node]->connection, format, packing);
    // Set even when packing failed, because the header and perhaps some items are already in the
    // buffer.
    client->sendPending = true;
    return rc < 0 ? rc : items;
}

int tarloPackFrame(TarloClient* client, int node, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    int rc = tarloPackFrameV(client, node, format, args);
    va_end(args);
    return rc;
}

// Starts the next frame of a connection. The caller's node is written only if the slot belongs to
// a node, so it must be preset to tell the two cases apart; a null node pointer is allowed.
int tarloReadFrameHeader(TarloClient* client, TarloConnection* c, int* node) {
    // With payload still unread, the next bytes are not a header, so the frame must be finished or
    // discarded first.
    if (c->frameUnread > 0) return TARLO_FRAME_UNREAD;
    // The header must lie in one piece, so the unread bytes move to the front if it could not fit
    // before the end of the buffer.
    if (kTarloBufferBytes - c->receivePosition < kFrameHeaderBytes) compact(c);
    if (c->receiveUnread < kFrameHeaderBytes) {
        // One receive takes the header and whatever of the reply arrived with it.
        int tail = c->receivePosition + c->receiveUnread;
        TarloBudget budget = client->budget;
        int got = tarloRecvSome(c, c->receiveBuffer.data() + tail, kFrameHeaderBytes - c->receiveUnread,
                                kTarloBufferBytes - tail, &budget);
        if (got < 0) return got;
        c->receiveUnread += got;
        // A partial header stays in the buffer, and the next call asks only for the missing bytes.
        // A failure recorded on the connection is reported in preference to a timeout.
        if (c->receiveUnread < kFrameHeaderBytes) return c->status != 0 ? c->status : TARLO_TIMEOUT;
    }
    const std::uint8_t* h = c->receiveBuffer.data() + c->receivePosition;
    const std::uint8_t marker = h[0];
    const int slot = h[1];
    const auto length = static_cast<std::uint16_t>(getBigEndian(h + 2, 2));
    consume(c, kFrameHeaderBytes);
    if (marker != kMarker || (length & kLengthTopBit)) return TARLO_BAD_FRAME;

    c->frameNode = -1;
    // The table may be shorter than the slot number received. A frame for an unknown slot is still
    // opened, with frameNode -1, so its payload can be read or discarded and the stream stays in
    // step.
    if (static_cast<std::size_t>(slot) < c->slotTable.size() && c->slotTable[slot])
        c->frameNode = c->slotTable[slot]->index;
    if (node && c->frameNode >= 0) *node = c->frameNode;
    client->receiveNode = c->frameNode;
    client->receiveConnection = c;
    ++c->receiveCounter;
    // From here the payload counts as open. A frame of length 0 is over at once, and the next
    // receive reads a new header.
    c->frameUnread = length;
    return 0;
}

int tarloUnpackItems(TarloClient* client, TarloConnection* c, const char* format, TarloArgs& args) {
    // Every item must lie wholly inside the current frame: a short frame is malformed, and the
    // bytes behind it belong to the next frame.
    auto scalar = [&](const TarloItem& item, void* p) {
        if (!p) return static_cast<int>(TARLO_BAD_BUFFER);
        if (item.size > c->frameUnread) return static_cast<int>(TARLO_BAD_FRAME);
        return unpackElements(client, c, item, p, 1);
    };
    auto array = [&](const TarloItem& item, std::int32_t* count, void** elements) {
        // The count pointer works both ways: it brings the capacity in and takes the received
        // count out. A capacity of 0 or less sets no limit, so a caller that supplies its own
        // array should state its size.
        if (!count) return static_cast<int>(TARLO_BAD_BUFFER);
        if (c->frameUnread < 4) return static_cast<int>(TARLO_BAD_FRAME);
        std::uint32_t received = 0;
        if (int rc = unpackElements(client, c, TarloItem{4, false, false}, &received, 1); rc < 0) return rc;
        const std::int32_t capacity = *count;
        *count = static_cast<std::int32_t>(received);
        // The received count is already stored, so the caller learns the size needed: capacity 10
        // and 12 received give a count of 12 and this failure, with the elements still unread in
        // the frame.
        if (capacity > 0 && received > static_cast<std::uint32_t>(capacity))
            return static_cast<int>(TARLO_ARRAY_TOO_LONG);
        // The product is formed in 64 bits, as a large 32-bit count times 8 would overflow 32.
        const std::uint64_t bytes = std::uint64_t{received} * static_cast<std::uint64_t>(item.size);
        // checked before anything is allocated: a hostile count cannot ask for more than the frame holds
        if (bytes > static_cast<std::uint64_t>(c->frameUnread)) return static_cast<int>(TARLO_BAD_FRAME);
        if (received == 0) return 0;
        if (!elements) return static_cast<int>(TARLO_BAD_BUFFER);
        // Memory is allocated only when the caller passed no array. It comes from malloc, belongs
        // to the caller and must be released with free, also when a later item fails.
        if (!*elements) {
            *elements = std::malloc(bytes);
            if (!*elements) return static_cast<int>(TARLO_NO_MEMORY);
        }
        return unpackElements(client, c, item, *elements, received);
    };
    return walkItems(format, args, scalar, array);
}

namespace {

// What is left on the connection of a reply that was given up part-way belongs to no later reader.
int dropLeftovers(TarloClient* client, TarloConnection* c) {
    // On failure the flag stays set and frameUnread holds the rest, so the next attempt resumes
    // the same drop.
    if (c->dropCurrent && c->frameUnread > 0)
        if (int rc = tarloDiscardFrameOn(client, c); rc < 0) return rc;
    c->dropCurrent = false;
    if (!c->dropNextData) return 0;
    // A local takes the node number so that a dropped frame does not change the node the caller
    // asked for.
    int ignored = -1;
    if (int rc = tarloReadFrameHeader(client, c, &ignored); rc < 0) return rc;
    c->dropNextData = false;
    if (int rc = tarloDiscardFrameOn(client, c); rc < 0) {
        // The header is gone by now, so what remains is the rest of a current frame, and the marks
        // are switched to say so.
        c->dropCurrent = true;
        return rc;
    }
    return 0;
}

} // namespace

// Flushes, chooses a connection and makes sure a frame is open on it. A node of 0 or more selects
// that node's connection; a negative one continues the frame being read or waits for any
// connection. The node can change on return, because a shared connection may deliver a frame of
// another node.
int tarloBeginReceive(TarloClient* client, int* node, TarloConnection** connection) {
    if (!client) return TARLO_BAD_HANDLE;
    if (!node) return TARLO_BAD_INDEX;
    if (client->connections.empty()) return TARLO_NOTHING_TO_DO;
    // A failed flush is not returned at once: it may concern another connection, and replies can
    // still be read from the rest. Only a named node whose own connection has a failure stops
    // here.
    const int flushed = tarloFlush(client);
    TarloConnection* c = nullptr;
    if (*node >= 0) {
        c = connectionOf(client, *node);
        if (!c) return TARLO_BAD_INDEX;
        // the request never left: its reply cannot come
        if (flushed < 0 && c->status < 0) return c->status;
    } else if (client->receiveConnection && client->receiveConnection->frameUnread > 0) {
        c = client->receiveConnection;
        if (client->receiveNode >= 0) *node = client->receiveNode;
    } else {
        TarloBudget budget = client->budget;
        c = tarloWaitReadable(&client->connections, &budget);
        if (!c) return TARLO_TIMEOUT;
    }
    if (int rc = tarloBeginReceiveOn(client, c, node); rc < 0) return rc;
    *connection = c;
    return 0;
}

int tarloBeginReceiveOn(TarloClient* client, TarloConnection* c, int* node) {
    if (int rc = dropLeftovers(client, c); rc < 0) return rc;
    // An open frame is continued, not replaced, so several tarloUnpack calls can take one frame in
    // portions. In that case the node is left as the caller passed it.
    if (c->frameUnread == 0)
        if (int rc = tarloReadFrameHeader(client, c, node); rc < 0) return rc;
    return 0;
}

int tarloUnpackV(TarloClient* client, int* node, const char* format, std::va_list args) {
    TarloConnection* c = nullptr;
    if (int rc = tarloBeginReceive(client, node, &c); rc < 0) return rc;
    TarloArgs unpacking(args);
    // Items beyond the format stay unread in the frame, for a further call or for
    // tarloDiscardFrame.
    return tarloUnpackItems(client, c, format, unpacking);
}

int tarloUnpack(TarloClient* client, int* node, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    int rc = tarloUnpackV(client, node, format, args);
    va_end(args);
    return rc;
}

// Drops what is left of the current frame, first from the buffer and then from the socket, and
// leaves the bytes of later frames alone.
int tarloDiscardFrameOn(TarloClient* client, TarloConnection* c) {
    c->status = 0;
    int buffered = std::min(c->receiveUnread, c->frameUnread);
    consumeFrame(client, c, buffered);
    while (c->frameUnread > 0) {
        // nothing of a later frame is buffered now, so the whole buffer can take the rest
        compact(c);
        // Never asks for more than the frame's rest, so the next header stays in the socket. A
        // rest of 9000 bytes takes reads of 4096, 4096 and 808.
        int want = std::min(c->frameUnread, kTarloBufferBytes);
        TarloBudget budget = client->budget;
        int got = tarloRecv(c, c->receiveBuffer.data(), want, &budget);
        if (got < 0) return got;
        c->receiveUnread = got;
        consumeFrame(client, c, got);
        // A short read ends the attempt, but frameUnread already excludes what came, so a later
        // call drops only the remainder.
        if (got < want) return TARLO_TIMEOUT;
    }
    return 0;
}

int tarloDiscardFrame(TarloClient* client) {
    if (!client) return TARLO_BAD_HANDLE;
    // Before any frame has been read there is nothing to drop, which counts as success.
    if (!client->receiveConnection) return 0;
    return tarloDiscardFrameOn(client, client->receiveConnection);
}
