#pragma once
// Tarlo messages: a header frame (tag, flags, command code) followed by a data frame of items.
// One command: tarloSendCommand(client, node, C, format, pointers...), then
// tarloReceiveReply(client, &node, ~C, format, pointers...). Sends are buffered until the next
// receive, so commands to many nodes may be sent first and their replies read afterwards.
#include <cstdarg>
#include <cstdint>

#include "link/tarlo/TarloClient.h"

// Sends one request to `node`. The number of data items packed; a simulated client sends nothing
// and returns 0.
int tarloSendCommand(TarloClient* client, int node, std::uint32_t code, const char* format, ...);
int tarloSendCommandV(TarloClient* client, int node, std::uint32_t code, const char* format,
                      std::va_list args);

// Reads reply headers until the one with `expected` code from *node (null or negative: any node)
// arrives; stores its node and flags. 0 when found.
int tarloReadReplyHeader(TarloClient* client, int* node, int* flags, std::uint32_t expected);

// Reads the awaited reply and unpacks its data frame into the format's pointers. The number of
// items, 0 for a reply without data; a simulated client returns 0 and touches nothing. Arrays the
// stack allocated (null array pointer on entry) are freed with tarloFreeArray.
int tarloReceiveReply(TarloClient* client, int* node, std::uint32_t expected, const char* format, ...);
int tarloReceiveReplyV(TarloClient* client, int* node, std::uint32_t expected, const char* format,
                       std::va_list args);

// As tarloReceiveReply, for replies whose item count is part of the answer: a data frame that
// carries more than the format's items is drained and refused with 0xBAAD002C.
int tarloReceiveExactReply(TarloClient* client, int* node, std::uint32_t expected, const char* format, ...);

void tarloFreeArray(void* array);

// The pieces of a reply, for a reader that takes the replies of many nodes as they come
// (TarloRound.h).

// A wait for a node's reply that ran out (rc TARLO_TIMEOUT) or whose request may not have left
// whole: the reply is owed. It is dropped should it come while the connection lives, and the next
// request to any node of that connection leaves it first, so the reply can answer no later request
// and no later reply is taken for it. Other outcomes owe nothing.
void tarloNoteGivenUp(TarloClient* client, int node, int rc);
// What tarloReadNextReplyHeaderOn returns for the late reply of a node whose wait ran out earlier.
inline constexpr int kTarloLateReplyDropped = 1;
// Reads the next reply header on the connection, whatever node and code it carries (its node stays
// as it was for a slot without node). 0; kTarloLateReplyDropped when it was a late reply, dropped
// with its data; or the failure.
int tarloReadNextReplyHeaderOn(TarloClient* client, TarloConnection* connection, int* node, int* flags,
                               std::uint32_t* code);
// Drops the data frame of a reply whose header was read, if it has one.
int tarloDropReplyOn(TarloClient* client, TarloConnection* connection, int flags);
// Reads the data frame of the reply whose header was read into the format's pointers: the item
// count, 0 for a reply without data.
int tarloReadReplyDataOn(TarloClient* client, TarloConnection* connection, int flags, const char* format, ...);
