#include "link/tarlo/TarloMessage.h"

#include <cstdlib>

#include "link/tarlo/TarloArgs.h"
#include "link/tarlo/TarloFrame.h"
#include "link/tarlo/TarloStatus.h"
#include "link/tarlo/TarloTransport.h"
#include "link/tarlo/TarloWire.h"

namespace {

using namespace tarlo_wire;

constexpr const char* kHeaderFormat = "%2 %2 %4";

bool simulated(const TarloClient* client) {
    return (client->flags & TARLO_FLAG_SIMULATED) != 0;
}

// The items of the format from the current frame of the connection.
int unpackOn(TarloClient* client, TarloConnection* c, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    TarloArgs unpacking(args);
    const int rc = tarloUnpackItems(client, c, format, unpacking);
    va_end(args);
    return rc;
}

} // namespace

int tarloSendCommandV(TarloClient* client, int node, std::uint32_t code, const char* format,
                      std::va_list args) {
    if (!client) return TARLO_BAD_HANDLE;
    if (simulated(client)) return 0;
    if (!tarloNodeEntry(client, node)) return TARLO_BAD_INDEX;
    // The data frame is checked before the header goes into the buffer: a header announcing a
    // data frame that never follows would make the card read the next request as its data.
    {
        TarloArgs sizing(args);
        int items = 0;
        int length = tarloSizeItems(format, sizing, items);
        if (length < 0) return length;
        if (length > kMaxPayload) return TARLO_BAD_SIZE;
    }
    TarloConnection* c = client->nodes[node]->connection;
    if (c->stale) tarloLeaveConnection(client, node);
    if (c->reopen)
        if (int rc = tarloReopenConnection(client, c); rc < 0) return rc;
    std::uint16_t tag = tagOf(c->sendCounter);
    std::uint16_t flags = kFlagDataFollows;
    if (int rc = tarloPackFrame(client, node, kHeaderFormat, &tag, &flags, &code); rc < 0) return rc;
    return tarloPackFrameV(client, node, format, args);
}

int tarloSendCommand(TarloClient* client, int node, std::uint32_t code, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    int rc = tarloSendCommandV(client, node, code, format, args);
    va_end(args);
    return rc;
}

void tarloNoteGivenUp(TarloClient* client, int node, int rc) {
    if (rc != TARLO_TIMEOUT && rc != TARLO_NOT_SENT && rc != TARLO_PARTLY_SENT) return;
    TarloNodeEntry* entry = tarloNodeEntry(client, node);
    if (!entry) return;
    ++entry->lateReplies;
    if (!entry->connection->adopted) entry->connection->stale = true;
}

int tarloDropReplyOn(TarloClient* client, TarloConnection* c, int flags) {
    if (!(flags & kFlagDataFollows)) return 0;
    int ignored = -1;
    if (int rc = tarloReadFrameHeader(client, c, &ignored); rc < 0) return rc;
    return tarloDiscardFrameOn(client, c);
}

int tarloReadNextReplyHeaderOn(TarloClient* client, TarloConnection* c, int* node, int* flags,
                               std::uint32_t* code) {
    int frameNode = -1;
    if (int rc = tarloBeginReceiveOn(client, c, &frameNode); rc < 0) return rc;
    if (c->frameUnread != kCommandHeaderBytes) {
        // not a header frame; its bytes are dropped so the stream stays at a frame boundary
        tarloDiscardFrameOn(client, c);
        return TARLO_BAD_RESPONSE;
    }
    std::uint16_t tag = 0;
    std::uint16_t replyFlags = 0;
    std::uint32_t replyCode = 0;
    const int items = unpackOn(client, c, kHeaderFormat, &tag, &replyFlags, &replyCode);
    if (items < 0) return items;
    if (items != 3) return TARLO_BAD_RESPONSE;
    // a frame from a slot without a node keeps the caller's node as it was
    frameNode = c->frameNode;
    if (node && frameNode >= 0) *node = frameNode;
    if (flags) *flags = replyFlags;
    if (code) *code = replyCode;
    if (tag != tagOf(c->receiveCounter)) return TARLO_BAD_RESPONSE;
    if (frameNode >= 0 && client->nodes[frameNode]->lateReplies > 0) {
        // the answer to a request whose wait ran out earlier, not to one awaited now
        --client->nodes[frameNode]->lateReplies;
        if (int rc = tarloDropReplyOn(client, c, replyFlags); rc < 0) return rc;
        return kTarloLateReplyDropped;
    }
    return 0;
}

int tarloReadReplyHeader(TarloClient* client, int* node, int* flags, std::uint32_t expected) {
    if (!client) return TARLO_BAD_HANDLE;
    const int asked = node ? *node : -1;
    for (;;) {
        int frameNode = asked;
        TarloConnection* c = nullptr;
        if (int rc = tarloBeginReceive(client, &frameNode, &c); rc < 0) {
            tarloNoteGivenUp(client, asked, rc);
            return rc;
        }
        int replyFlags = 0;
        std::uint32_t code = 0;
        const int rc = tarloReadNextReplyHeaderOn(client, c, node, &replyFlags, &code);
        if (rc == kTarloLateReplyDropped) continue;
        if (flags) *flags = replyFlags;
        if (rc < 0) return rc;
        frameNode = c->frameNode;
        if (code == expected && frameNode >= 0 && (asked < 0 || frameNode == asked)) return 0;
        if (int dropped = tarloDropReplyOn(client, c, replyFlags); dropped < 0) return dropped;
        if (!(client->flags & TARLO_FLAG_SKIP_UNMATCHED)) return TARLO_UNEXPECTED_RESPONSE;
    }
}

namespace {

int readReplyDataOnV(TarloClient* client, TarloConnection* c, int flags, const char* format,
                     std::va_list args, bool exact) {
    if (!(flags & kFlagDataFollows)) return 0;
    int ignored = -1;
    if (int rc = tarloReadFrameHeader(client, c, &ignored); rc < 0) {
        // the data frame may still come; it must not be read as the next reply
        if (rc != TARLO_BAD_FRAME) c->dropNextData = true;
        return rc;
    }
    TarloArgs unpacking(args);
    int items = tarloUnpackItems(client, c, format, unpacking);
    // Whatever the outcome, the rest of the data frame goes, so the next header is read from the
    // right byte (a longer frame than the format asks for is accepted unless the reply must be
    // exact); what did not arrive in time is dropped when it does.
    const bool longer = items >= 0 && c->frameUnread > 0;
    int drained = c->frameUnread > 0 ? tarloDiscardFrameOn(client, c) : 0;
    c->dropCurrent = c->frameUnread > 0;
    if (items < 0) return items;
    if (drained < 0) return drained;
    return exact && longer ? TARLO_ARGUMENT_MISMATCH : items;
}

} // namespace

int tarloReadReplyDataOn(TarloClient* client, TarloConnection* c, int flags, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int rc = readReplyDataOnV(client, c, flags, format, args, false);
    va_end(args);
    return rc;
}

namespace {

// exact: data beyond the format's items is a reply of another shape, refused once it is drained.
int receiveReply(TarloClient* client, int* node, std::uint32_t expected, const char* format,
                 std::va_list args, bool exact) {
    if (!client) return TARLO_BAD_HANDLE;
    if (simulated(client)) return 0;
    int flags = 0;
    if (int rc = tarloReadReplyHeader(client, node, &flags, expected); rc < 0) return rc;
    return readReplyDataOnV(client, client->receiveConnection, flags, format, args, exact);
}

} // namespace

int tarloReceiveReplyV(TarloClient* client, int* node, std::uint32_t expected, const char* format,
                       std::va_list args) {
    return receiveReply(client, node, expected, format, args, false);
}

int tarloReceiveReply(TarloClient* client, int* node, std::uint32_t expected, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    int rc = tarloReceiveReplyV(client, node, expected, format, args);
    va_end(args);
    return rc;
}

int tarloReceiveExactReply(TarloClient* client, int* node, std::uint32_t expected, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    int rc = receiveReply(client, node, expected, format, args, true);
    va_end(args);
    return rc;
}

void tarloFreeArray(void* array) {
    std::free(array);
}
