#pragma once
// The TCP side of the Tarlo stack: connecting, sending the buffered bytes of every connection,
// receiving with a time budget and waiting for any connection with data. Sockets connect without
// blocking; once connected, sends never block and every wait lasts at most one slice.
#include <cstdint>
#include <list>
#include <memory>

#include "link/tarlo/TarloClient.h"

using TarloConnectionList = std::list<std::unique_ptr<TarloConnection>>;

// Resolves the host and starts a non-blocking connect: 0 when it completed at once,
// TARLO_WOULD_BLOCK while under way (the socket stays open), else the failure (socket closed).
int tarloConnectHost(TarloConnection* connection);
// Connects every connection, each status the result; waits for those under way up to the budget
// (null: no limit), then gives the rest TARLO_CONNECT_TIMED_OUT. The count of connections that
// completed during the waits, or a code when the wait itself failed.
int tarloConnectAll(TarloConnectionList* connections, TarloBudget* budget);
void tarloCloseHost(TarloConnection* connection);
// Leaves a connection whose stream can no longer be trusted to be at a reply boundary: closes it
// and forgets every frame and reply the stream carried or owed, keeping its host, port and slots.
// Marked for reopening. Allocates nothing and never fails, so that an unwinding may call it.
void tarloAbandonConnection(TarloConnection* connection);
// Connects a connection that was left anew, within the client's budget: 0, or the failure (the
// connection then stays closed and marked, so that a later request tries again).
int tarloReopenConnection(TarloClient* client, TarloConnection* connection);

// Sends the buffered bytes of every connection. Null budget: no limit.
int tarloSendAll(TarloConnectionList* connections, TarloBudget* budget);
// Sends what the client has buffered when a send is pending, within the client's budget.
int tarloFlush(TarloClient* client);
// Receives up to `length` bytes, waiting in slices until all arrived or the budget is spent. The
// count received, or a code.
int tarloRecv(TarloConnection* connection, std::uint8_t* buffer, int length, TarloBudget* budget);
// The same for at least `need` bytes, taking up to `room` when more have arrived, so that a reply
// that came in one piece is read in one call.
int tarloRecvSome(TarloConnection* connection, std::uint8_t* buffer, int need, int room, TarloBudget* budget);
// Makes a connected socket block in receives of at most one slice; sends never block.
int tarloEnterWaitingMode(int socket);
// A connection with unread data, or null when none became readable within the budget.
TarloConnection* tarloWaitReadable(TarloConnectionList* connections, TarloBudget* budget);
