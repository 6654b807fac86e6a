#include "link/tarlo/TarloRound.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "link/tarlo/TarloMessage.h"
#include "link/tarlo/TarloTransport.h"
#include "platform/StopLine.h"
#include "platform/ThreadCancellation.h"

namespace {

using Clock = std::chrono::steady_clock;

TarloConnection* connectionOf(TarloClient* client, int node) {
    TarloNodeEntry* entry = tarloNodeEntry(client, node);
    return entry ? entry->connection : nullptr;
}

std::int64_t msLeft(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

} // namespace

TarloRound::TarloRound(TarloClient* client, std::uint32_t command, std::vector<TarloRoundNode>& nodes)
    : client_(client), command_(command), nodes_(nodes) {}

TarloRound::~TarloRound() {
    if (!done_)
        for (std::size_t k : waiting_)
            tarloLeaveConnection(client_, nodes_[k].node);
}

void TarloRound::send() {
    if (!client_ || (client_->flags & TARLO_FLAG_SIMULATED)) {
        // a simulated client answers every request at once without any I/O
        for (TarloRoundNode& n : nodes_)
            n.result = client_ ? 0 : TARLO_BAD_HANDLE;
        done_ = true;
        return;
    }
    for (std::size_t k = 0; k < nodes_.size(); ++k) {
        TarloRoundNode& n = nodes_[k];
        const int sent = tarloSendCommand(client_, n.node, command_, "");
        n.result = sent < 0 ? sent : sent == 0 ? TARLO_TIMEOUT : TARLO_ARGUMENT_MISMATCH;
        if (sent == 0) waiting_.push_back(k);
    }
    if (tarloFlush(client_) >= 0) return;
    // a request that never left whole cannot be answered
    std::erase_if(waiting_, [&](std::size_t k) {
        TarloConnection* c = connectionOf(client_, nodes_[k].node);
        if (!c || c->status >= 0) return false;
        nodes_[k].result = c->status;
        tarloNoteGivenUp(client_, nodes_[k].node, c->status);
        return true;
    });
}

void TarloRound::read(const char* replyFormat, Clock::time_point deadline) {
    if (done_) return;
    struct Restore {
        TarloClient* client;
        TarloBudget budget;
        ~Restore() { client->budget = budget; }
    } restore{client_, client_->budget};
    while (!waiting_.empty()) {
        const std::int64_t left = msLeft(deadline);
        TarloConnection* c = readable(static_cast<int>(std::clamp<std::int64_t>(left, 0, kTarloSliceMs)));
        if (!c) {
            if (left <= 0) break;
            continue;
        }
        client_->budget = tarloBudgetOfMs(left);
        int frameNode = -1;
        int flags = 0;
        std::uint32_t code = 0;
        const int rc = tarloReadNextReplyHeaderOn(client_, c, &frameNode, &flags, &code);
        if (rc == kTarloLateReplyDropped) continue;
        if (rc < 0) {
            failOn(c, rc);
            continue;
        }
        const auto it = std::find_if(waiting_.begin(), waiting_.end(),
                                     [&](std::size_t k) { return nodes_[k].node == frameNode; });
        if (frameNode < 0 || it == waiting_.end() || code != ~command_) {
            // a reply to no request of this round
            if (const int dropped = tarloDropReplyOn(client_, c, flags); dropped < 0) failOn(c, dropped);
            continue;
        }
        TarloRoundNode& n = nodes_[*it];
        waiting_.erase(it);
        n.result = tarloReadReplyDataOn(client_, c, flags, replyFormat, &n.status, &n.flag);
    }
    // Whoever is still awaited gave no answer in time: the reply is owed.
    for (std::size_t k : waiting_) {
        nodes_[k].result = TARLO_TIMEOUT;
        tarloNoteGivenUp(client_, nodes_[k].node, TARLO_TIMEOUT);
    }
    waiting_.clear();
    done_ = true;
}

// The stream of a connection that failed can no longer be trusted for the nodes awaited on it.
void TarloRound::failOn(TarloConnection* c, int rc) {
    std::erase_if(waiting_, [&](std::size_t k) {
        if (connectionOf(client_, nodes_[k].node) != c) return false;
        nodes_[k].result = rc;
        tarloNoteGivenUp(client_, nodes_[k].node, TARLO_TIMEOUT);
        return true;
    });
}

// A connection of the nodes awaited with a reply to read: one with bytes buffered at once, else
// the first whose socket becomes readable within ms; null when none did. In a long wait the
// poll sleeps beside the stop line, and a pull ends the round there.
TarloConnection* TarloRound::readable(int ms) {
    std::vector<TarloConnection*> connections;
    for (std::size_t k : waiting_) {
        TarloConnection* c = connectionOf(client_, nodes_[k].node);
        if (!c || std::find(connections.begin(), connections.end(), c) != connections.end()) continue;
        if (c->receiveUnread > 0 || c->frameUnread > 0) return c;
        connections.push_back(c);
    }
    std::vector<pollfd> fds;
    std::vector<TarloConnection*> polled;
    for (TarloConnection* c : connections)
        if (c->socket.valid()) {
            fds.push_back({c->socket.fd(), POLLIN, 0});
            polled.push_back(c);
        }
    const bool longWait = cancellation::LongWait::active();
    const StopLine* stop = longWait ? cancellation::LongWait::stopLine() : nullptr;
    if (stop && stop->descriptor() >= 0) fds.push_back({stop->descriptor(), POLLIN, 0});
    if (polled.empty()) {
        // nothing can come: the sockets of the nodes awaited are closed
        failClosed();
        return nullptr;
    }
    const int ready = ::poll(fds.data(), fds.size(), ms);
    if (longWait) cancellation::longWaitStep();
    if (ready < 0 && errno != EINTR) return nullptr;
    for (std::size_t i = 0; ready > 0 && i < polled.size(); ++i)
        if (fds[i].revents != 0) return polled[i];
    return nullptr;
}

void TarloRound::failClosed() {
    std::erase_if(waiting_, [&](std::size_t k) {
        TarloConnection* c = connectionOf(client_, nodes_[k].node);
        if (c && c->socket.valid()) return false;
        nodes_[k].result = c && c->status < 0 ? c->status : TARLO_BAD_SOCKET;
        return true;
    });
}

void tarloRound(TarloClient* client, std::uint32_t command, const char* replyFormat,
                std::vector<TarloRoundNode>& nodes) {
    const std::int64_t budget = client ? tarloBudgetMs(client->budget) : 0;
    TarloRound round(client, command, nodes);
    round.send();
    round.read(replyFormat, Clock::now() + std::chrono::milliseconds(budget));
}
