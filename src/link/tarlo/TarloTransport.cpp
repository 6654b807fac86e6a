#include "link/tarlo/TarloTransport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "link/tarlo/TarloSocketError.h"
#include "link/tarlo/TarloStatus.h"
#include "platform/StopLine.h"
#include "platform/ThreadCancellation.h"

namespace {

constexpr int kServiceTurns = 10;

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

// What is left of a budget shorter than a slice, in milliseconds; 0 for a longer one (or none).
// That rest is waited for alone, so that a wait never runs a slice past its budget.
int shortRestMs(const TarloBudget* budget) {
    if (!budget || tarloBudgetSpent(*budget)) return 0;
    const std::int64_t ms = tarloBudgetMs(*budget);
    return ms < kTarloSliceMs ? static_cast<int>(std::max<std::int64_t>(ms, 1)) : 0;
}

// One poll of at most a slice, or of the rest of a budget shorter than one, which an idle poll
// spends; a spent budget only looks. 0 idle, >0 ready, <0 a code. An interrupted poll counts as
// ready with nothing set, so the caller simply looks again.
int pollSlice(std::vector<pollfd>& fds, TarloBudget* budget) {
    const int rest = shortRestMs(budget);
    const bool spent = budget && tarloBudgetSpent(*budget);
    int ready = ::poll(fds.data(), fds.size(), spent ? 0 : rest > 0 ? rest : kTarloSliceMs);
    if (ready == 0 && rest > 0) *budget = TarloBudget{0, 0};
    if (ready >= 0) return ready;
    if (errno == EINTR) return 1;
    return tarloMapSocketError(errno);
}

// Charges an idle slice; true when the budget is spent (a null budget never is).
bool chargeIdle(TarloBudget* budget) {
    if (!budget) return false;
    tarloChargeSlice(*budget);
    return tarloBudgetSpent(*budget);
}

int resolveIPv4(const std::string& host, in_addr& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return TARLO_BAD_ADDRESS;
    int rc = TARLO_BAD_ADDRESS;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET) continue;
        address = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr;
        rc = address.s_addr == INADDR_NONE ? TARLO_BAD_ADDRESS : 0;
        break;
    }
    ::freeaddrinfo(found);
    return rc;
}

// A connected socket blocks, with receives that give up after one slice: a receive that finds its
// bytes returns them at once, and one that has to wait does so in the same call, without a poll
// before it. Sends and the receives that must not wait say so per call (MSG_DONTWAIT).
int enterWaitingMode(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return tarloMapSocketError(errno);
    timeval slice{0, kTarloSliceMs * 1000};
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice) != 0)
        return tarloMapSocketError(errno);
    return 0;
}

// Moves the connection to the end of the list so that the others come first next time.
void moveToEnd(TarloConnectionList& list, TarloConnectionList::iterator it) {
    list.splice(list.end(), list, it);
}

// Lets a cancellation of a long wait act between two receive slices, and a pulled stop line end it
// there. Either unwinding leaves the connection: the reply still owed on it, and anything half
// read, can then answer no later request, and a card that serves its connection in order is not
// left holding the session's next requests behind the abandoned one.
void longWaitPoint(TarloConnection* connection) {
    struct AbandonOnUnwind {
        TarloConnection* connection;
        ~AbandonOnUnwind() {
            if (connection) tarloAbandonConnection(connection);
        }
    } abandon{connection};
    cancellation::longWaitStep();
    abandon.connection = nullptr;
}

// One slice slept on the socket and the stop line's descriptor: 1 the socket has something (bytes,
// its end or an error, which the receive then reads), 2 the line woke it, 0 a quiet slice, <0 a
// code.
int sliceBesideStop(int socket, int stopEvent) {
    pollfd fds[2] = {{socket, POLLIN, 0}, {stopEvent, POLLIN, 0}};
    const int ready = ::poll(fds, 2, kTarloSliceMs);
    if (ready < 0) return errno == EINTR ? 2 : tarloMapSocketError(errno);
    if (ready == 0) return 0;
    return fds[0].revents != 0 ? 1 : 2;
}

} // namespace

int tarloConnectHost(TarloConnection* connection) {
    if (connection->port <= 0 || connection->port > 0xFFFF) return TARLO_BAD_ADDRESS;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(connection->port));
    if (int rc = resolveIPv4(connection->host, peer.sin_addr); rc < 0) return rc;

    TarloSocket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.valid()) return tarloMapSocketError(errno);
    int one = 1;
    if (::setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0)
        return tarloMapSocketError(errno);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return tarloMapSocketError(errno);
    int rc = 0;
    if (::connect(s.fd(), reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        if (errno != EINPROGRESS) return tarloMapSocketError(errno);
        rc = TARLO_WOULD_BLOCK;
    } else if (int mode = enterWaitingMode(s.fd()); mode < 0) {
        return mode;
    }
    connection->socket = std::move(s);
    return rc;
}

void tarloCloseHost(TarloConnection* connection) {
    connection->socket.close();
}

namespace {

int connectEach(const std::vector<TarloConnection*>& connections, TarloBudget* budget) {
    for (TarloConnection* c : connections)
        c->status = tarloConnectHost(c);
    int completed = 0;
    std::vector<TarloConnection*> waiting;
    std::vector<pollfd> fds;
    for (;;) {
        waiting.clear();
        fds.clear();
        for (TarloConnection* c : connections)
            if (c->status == TARLO_WOULD_BLOCK) {
                waiting.push_back(c);
                fds.push_back({c->socket.fd(), POLLOUT, 0});
            }
        if (waiting.empty()) return completed;
        int ready = pollSlice(fds, budget);
        if (ready < 0) return ready;
        if (ready == 0) {
            if (!chargeIdle(budget)) continue;
            // a peer that never answers the connect must not hold the caller for ever
            for (auto* c : waiting) {
                c->status = TARLO_CONNECT_TIMED_OUT;
                tarloCloseHost(c);
            }
            return completed;
        }
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            if (fds[i].revents == 0) continue;
            int error = 0;
            socklen_t len = sizeof error;
            if (::getsockopt(fds[i].fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
            waiting[i]->status = tarloMapSocketError(error);
            if (waiting[i]->status == 0) waiting[i]->status = enterWaitingMode(fds[i].fd);
            if (waiting[i]->status == 0)
                ++completed;
            else if (waiting[i]->status != TARLO_WOULD_BLOCK)
                tarloCloseHost(waiting[i]);
        }
    }
}

} // namespace

int tarloConnectAll(TarloConnectionList* connections, TarloBudget* budget) {
    if (!connections) return TARLO_BAD_HANDLE;
    std::vector<TarloConnection*> all;
    for (auto& c : *connections)
        all.push_back(c.get());
    return connectEach(all, budget);
}

void tarloAbandonConnection(TarloConnection* connection) {
    TarloConnection fresh;
    fresh.host = std::move(connection->host);
    fresh.port = connection->port;
    fresh.slotTable = std::move(connection->slotTable);
    fresh.reopen = true;
    *connection = std::move(fresh); // closes the socket
    // A new connection owes no reply of the old one.
    for (TarloNodeEntry* entry : connection->slotTable)
        if (entry) entry->lateReplies = 0;
}

int tarloReopenConnection(TarloClient* client, TarloConnection* connection) {
    TarloBudget budget = client->budget;
    if (int rc = connectEach({connection}, &budget); rc < 0) return rc;
    if (connection->status != 0) return connection->status;
    connection->reopen = false;
    return 0;
}

namespace {

// Sends what the connection's buffer holds until it is empty or the socket would block; the rest
// moves to the start of the buffer. 0, or the mapped failure.
int sendBuffered(TarloConnection* c) {
    int sent = 0;
    int code = 0;
    while (sent < c->sendFill) {
        ssize_t n = ::send(c->socket.fd(), c->sendBuffer.data() + sent, c->sendFill - sent,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && wouldBlock(errno)) break; // the rest waits until the socket is writable
        code = n < 0 ? tarloMapSocketError(errno) : TARLO_PARTLY_SENT;
        break;
    }
    std::memmove(c->sendBuffer.data(), c->sendBuffer.data() + sent, c->sendFill - sent);
    c->sendFill -= sent;
    return code;
}

} // namespace

// Every connection is offered its bytes at once; only those whose socket would take no more are
// waited for, so a request costs one system call when the socket has room, as it nearly always has.
int tarloSendAll(TarloConnectionList* connections, TarloBudget* budget) {
    if (!connections) return TARLO_BAD_HANDLE;
    int result = 0;
    std::vector<TarloConnection*> failed; // offered once per call, so a hard error cannot spin
    std::vector<TarloConnection*> waiting;
    std::vector<pollfd> fds;
    auto offer = [&](TarloConnection* c) {
        const int code = sendBuffered(c);
        if (code == TARLO_CONNECTION_LOST) {
            // the bytes can never arrive; keeping them would fail every later flush
            c->sendFill = 0;
            c->status = TARLO_CONNECTION_LOST;
            result = TARLO_CONNECTION_LOST;
            failed.push_back(c);
        } else if (code != 0) {
            c->status = TARLO_PARTLY_SENT;
            if (result == 0) result = TARLO_CHECK_NODES;
            failed.push_back(c);
        } else if (c->sendFill == 0) {
            c->status = 0;
        }
    };
    // A connection that is lost costs the others nothing: each is offered its bytes all the same, so
    // that a round to the nodes of several hosts reaches every host that is still there.
    for (auto& c : *connections) {
        if (c->sendFill == 0 || !c->socket.valid()) continue;
        c->status = TARLO_NOT_SENT;
        offer(c.get());
    }
    for (;;) {
        waiting.clear();
        fds.clear();
        for (auto& c : *connections) {
            if (c->sendFill == 0 || !c->socket.valid()) continue;
            if (std::find(failed.begin(), failed.end(), c.get()) != failed.end()) continue;
            c->status = TARLO_NOT_SENT;
            waiting.push_back(c.get());
            fds.push_back({c->socket.fd(), POLLOUT, 0});
        }
        if (waiting.empty()) return result;
        int ready = pollSlice(fds, budget);
        if (ready < 0) return ready;
        if (ready == 0) {
            if (chargeIdle(budget)) return TARLO_TIMEOUT;
            continue;
        }
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            if (fds[i].revents == 0) continue;
            offer(waiting[i]);
            if (result == TARLO_CONNECTION_LOST) return result;
        }
    }
}

int tarloFlush(TarloClient* client) {
    if (!client) return TARLO_BAD_HANDLE;
    if (!client->sendPending) return 0;
    client->sendPending = false;
    TarloBudget budget = client->budget;
    int rc = tarloSendAll(&client->connections, &budget);
    for (auto& c : client->connections)
        if (c->sendFill > 0 && c->socket.valid()) client->sendPending = true; // retried by the next flush
    return rc;
}

int tarloRecvSome(TarloConnection* connection, std::uint8_t* buffer, int need, int room,
                  TarloBudget* budget) {
    if (!connection) return TARLO_BAD_HANDLE;
    if (need <= 0 || room <= 0) return 0;
    if (!connection->socket.valid()) return TARLO_BAD_SOCKET;
    room = std::max(room, need);
    // A long wait that a stop may end sleeps beside the stop line, whose pull wakes it at once.
    const StopLine* stop = cancellation::LongWait::active() ? cancellation::LongWait::stopLine() : nullptr;
    const int stopEvent = stop != nullptr ? stop->descriptor() : -1;
    int got = 0;
    for (;;) {
        // A spent budget waits for nothing; otherwise the receive itself waits up to one slice,
        // or a poll waits for the rest of a shorter budget and the receive takes what came.
        const bool mayWait = !budget || !tarloBudgetSpent(*budget);
        const int rest = mayWait && stopEvent < 0 ? shortRestMs(budget) : 0;
        if (rest > 0) {
            pollfd fd{connection->socket.fd(), POLLIN, 0};
            const int ready = ::poll(&fd, 1, rest);
            if (ready < 0 && errno != EINTR) return tarloMapSocketError(errno);
            if (ready == 0) {
                *budget = TarloBudget{0, 0};
                continue;
            }
        }
        if (mayWait && stopEvent >= 0) {
            const int ready = sliceBesideStop(connection->socket.fd(), stopEvent);
            if (ready < 0) return ready;
            if (ready == 0) chargeIdle(budget);
            if (ready != 1) {
                longWaitPoint(connection);
                continue;
            }
        }
        const bool blocking = mayWait && stopEvent < 0 && rest == 0;
        ssize_t n = ::recv(connection->socket.fd(), buffer + got, room - got, blocking ? 0 : MSG_DONTWAIT);
        if (n > 0) {
            got += static_cast<int>(n);
            if (got >= need) return got;
            continue;
        }
        if (n == 0) return TARLO_CONNECTION_LOST;
        if (errno == EINTR) continue;
        if (!wouldBlock(errno)) return tarloMapSocketError(errno);
        if (!mayWait) return got;
        if (!blocking) continue; // the slice was slept beside the stop line, or the short rest polled
        chargeIdle(budget);      // a slice without a byte
        if (cancellation::LongWait::active()) longWaitPoint(connection);
    }
}

int tarloRecv(TarloConnection* connection, std::uint8_t* buffer, int length, TarloBudget* budget) {
    return tarloRecvSome(connection, buffer, length, length, budget);
}

TarloConnection* tarloWaitReadable(TarloConnectionList* connections, TarloBudget* budget) {
    if (!connections) return nullptr;
    for (auto& c : *connections)
        if (c->receiveUnread > 0) return c.get();
    std::vector<pollfd> fds;
    for (auto& c : *connections)
        if (c->socket.valid()) fds.push_back({c->socket.fd(), POLLIN, 0});
    if (fds.empty()) return nullptr;
    for (;;) {
        int ready = pollSlice(fds, budget);
        if (ready < 0) return nullptr;
        if (ready == 0) {
            if (chargeIdle(budget)) return nullptr;
            continue;
        }
        for (auto it = connections->begin(); it != connections->end(); ++it) {
            TarloConnection* c = it->get();
            auto fd =
                std::find_if(fds.begin(), fds.end(), [&](const pollfd& p) { return p.fd == c->socket.fd(); });
            if (!c->socket.valid() || fd == fds.end() || fd->revents == 0) continue;
            // serve a busy connection first up to ten times in a row, then let the others go first
            if (--c->serviceCounter <= 0) {
                c->serviceCounter = kServiceTurns;
                moveToEnd(*connections, it);
            } else {
                // turn the list so that it starts with this connection
                connections->splice(connections->end(), *connections, connections->begin(), it);
            }
            return c;
        }
    }
}

int tarloEnterWaitingMode(int socket) {
    return enterWaitingMode(socket);
}
