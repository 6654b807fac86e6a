#pragma once
// Frames on a Tarlo connection: marker 0xB6, the slot byte, a big-endian 15-bit length, then the
// packed items. Packing goes into a connection's send buffer (sent by the next flush); unpacking
// takes items from the current received frame and never reads past its end.
#include <cstdarg>

#include "link/tarlo/TarloClient.h"

class TarloArgs;

// Writes a frame header for `node` with `length` payload bytes into its connection's buffer.
int tarloBeginFrame(TarloClient* client, int node, int length);
// Writes the items of the format; flushes whenever the buffer is full. The item count.
int tarloPackItems(TarloClient* client, TarloConnection* connection, const char* format, TarloArgs& args);
// The payload bytes of the format's items, checking sizes and pointers; nothing is written.
int tarloSizeItems(const char* format, TarloArgs& args, int& items);
// One frame for `node` from the format and its pointer arguments. The item count.
int tarloPackFrame(TarloClient* client, int node, const char* format, ...);
int tarloPackFrameV(TarloClient* client, int node, const char* format, std::va_list args);

// Reads the next frame header on the connection; sets *node to the node of its slot when there
// is one.
int tarloReadFrameHeader(TarloClient* client, TarloConnection* connection, int* node);
// Takes the items of the format from the current frame of the connection. The item count.
int tarloUnpackItems(TarloClient* client, TarloConnection* connection, const char* format, TarloArgs& args);
// Flushes a pending send, finds the connection to read for *node (negative: any) and reads a
// frame header there unless a frame is current.
int tarloBeginReceive(TarloClient* client, int* node, TarloConnection** connection);
// The same on one connection whose request was sent: leftovers of a reply given up part-way are
// dropped, then a frame header is read unless a frame is current.
int tarloBeginReceiveOn(TarloClient* client, TarloConnection* connection, int* node);
// Unpacks the items of the format from the current or next frame of *node (in and out).
int tarloUnpack(TarloClient* client, int* node, const char* format, ...);
int tarloUnpackV(TarloClient* client, int* node, const char* format, std::va_list args);
// Clears the saved status of the connection of the frame being read and drops the rest of it.
int tarloDiscardFrame(TarloClient* client);
int tarloDiscardFrameOn(TarloClient* client, TarloConnection* connection);
