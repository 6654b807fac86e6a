#include "emulator/TarloEmulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <list>
#include <optional>
#include <thread>

#include "emulator/TarloPayload.h"
#include "link/tarlo/TarloWire.h"

namespace emulator {

using namespace tarlo_wire;

struct TarloEmulator::Peer {
    int fd = -1;
    int id = 0;
    std::vector<std::uint8_t> input;
    int sendCounter = 0;
    int receiveCounter = -1;
    // the header of a request whose data frame is still to come
    std::optional<TarloRequest> pending;
    // a request answered by a held reply; the connection's later requests wait in `input`
    std::optional<std::pair<TarloRequest, std::shared_ptr<TarloHold>>> held;
    // replies the client has not taken yet, from `outputSent` on
    std::vector<std::uint8_t> output;
    std::size_t outputSent = 0;

    std::size_t queued() const { return output.size() - outputSent; }
};

namespace {

// How long a held reply may go unnoticed once its hook would give it (a scan that a test stopped
// from its own thread, which the emulator's thread is not told of).
constexpr std::chrono::milliseconds kHoldRecheck{10};

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void appendFrame(std::vector<std::uint8_t>& out, int slot, const std::vector<std::uint8_t>& payload) {
    out.push_back(kMarker);
    out.push_back(static_cast<std::uint8_t>(slot));
    put16(out, static_cast<std::uint16_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
}

bool wouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

} // namespace

TarloReply TarloReply::status(std::int32_t status) {
    return TarloReply{TarloPayload().i32(status), true, false};
}

TarloReply TarloReply::held(std::chrono::steady_clock::time_point until,
                            std::function<std::optional<TarloReply>(bool due)> settle) {
    TarloReply reply;
    reply.hold = std::make_shared<TarloHold>(TarloHold{until, std::move(settle)});
    return reply;
}

TarloEmulator::TarloEmulator(std::string address, int port) : address_(std::move(address)), port_(port) {}

TarloEmulator::~TarloEmulator() {
    stop();
}

bool TarloEmulator::start() {
    if (thread_.joinable()) return true;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port_));
    if (::inet_pton(AF_INET, address_.c_str(), &a.sin_addr) != 1) return false;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return false;
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The fixed port stays taken while a connection of the previous emulator on this address is still
    // closing (the peer has not closed its end yet); that takes moments, so wait for it a little.
    bool bound = false;
    for (int attempt = 0; attempt < 200 && !bound; ++attempt) {
        bound = ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (!bound && errno != EADDRINUSE) break;
        if (!bound) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Many sessions may connect at once, as to a card; a short backlog would hold some back.
    if (!bound || ::listen(listener_, SOMAXCONN) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(listener_);
        listener_ = -1;
        return false;
    }
    thread_ = std::thread([this] { serve(); });
    return true;
}

void TarloEmulator::stop() {
    if (!thread_.joinable()) return;
    char b = 0;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &b, 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    listener_ = wake_[0] = wake_[1] = -1;
}

void TarloEmulator::limitQueuedReplies(std::size_t bytes) {
    queueLimit_ = bytes;
}

void TarloEmulator::setIdentify(int slot, std::int32_t status, std::int32_t classId) {
    std::lock_guard lock(mutex_);
    identify_[slot] = {status, classId};
}

void TarloEmulator::setDefaultIdentify(std::int32_t status, std::int32_t classId) {
    std::lock_guard lock(mutex_);
    defaultIdentify_ = {status, classId};
}

void TarloEmulator::setHook(int slot, std::uint32_t code, TarloHook hook) {
    std::lock_guard lock(mutex_);
    hooks_[{slot, code}] = std::move(hook);
}

void TarloEmulator::delayReplies(int slot, std::uint32_t code, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    if (delay.count() > 0)
        delays_[{slot, code}] = delay;
    else
        delays_.erase({slot, code});
}

void TarloEmulator::injectFault(TarloFault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
}

void TarloEmulator::onConnectionClosed(std::function<void(int connection)> hook) {
    std::lock_guard lock(mutex_);
    closedHooks_.push_back(std::move(hook));
}

void TarloEmulator::closed(int connection) {
    std::vector<std::function<void(int)>> hooks;
    {
        std::lock_guard lock(mutex_);
        hooks = closedHooks_;
    }
    for (const auto& hook : hooks)
        hook(connection);
}

std::vector<TarloRequest> TarloEmulator::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void TarloEmulator::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

namespace {

// The poll time-out: none without held replies, else until the next one is due or is to be asked again.
template <class Peers> int pollTimeoutMs(const Peers& peers) {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    milliseconds wait = kHoldRecheck;
    bool holding = false;
    for (const auto& p : peers) {
        if (!p.held) continue;
        holding = true;
        wait = std::min(wait, std::max(milliseconds(0), ceil<milliseconds>(p.held->second->until - now)));
    }
    return holding ? static_cast<int>(wait.count()) : -1;
}

} // namespace

void TarloEmulator::serve() {
    std::list<Peer> peers;
    for (;;) {
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (auto& p : peers)
            fds.push_back({p.fd, static_cast<short>(POLLIN | (p.queued() > 0 ? POLLOUT : 0)), 0});
        if (::poll(fds.data(), fds.size(), pollTimeoutMs(peers)) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                Peer peer;
                peer.fd = fd;
                peer.id = ++accepted_;
                peers.push_back(std::move(peer));
                ++open_;
            }
        }
        // Held replies are asked for after every connection was read, so that a request that ends
        // a hold (an abort on another connection) releases it in the same round.
        std::vector<char> keep(peers.size(), 1);
        std::size_t i = 0;
        for (auto it = peers.begin(); it != peers.end(); ++it, ++i) {
            // peers accepted in this round have no poll entry yet
            if (i + 2 >= fds.size()) continue;
            const short events = fds[i + 2].revents;
            if (events & POLLOUT) keep[i] = flush(*it);
            if (keep[i] && (events & (POLLIN | POLLHUP | POLLERR))) keep[i] = readFrom(*it);
        }
        i = 0;
        for (auto it = peers.begin(); it != peers.end(); ++i) {
            if (keep[i] && it->held) keep[i] = settleHold(*it);
            if (keep[i]) {
                ++it;
                continue;
            }
            ::close(it->fd);
            const int id = it->id;
            it = peers.erase(it);
            --open_;
            closed(id);
        }
    }
    for (auto& p : peers) {
        ::close(p.fd);
        closed(p.id);
    }
    open_ = 0;
}

// Reads what arrived and handles every complete frame; false when the connection is to close.
bool TarloEmulator::readFrom(Peer& peer) {
    std::uint8_t chunk[4096];
    ssize_t n = ::recv(peer.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n <= 0) return n < 0 && (errno == EINTR || wouldBlock());
    peer.input.insert(peer.input.end(), chunk, chunk + n);
    return handleFrames(peer);
}

// Handles the complete frames of the input, up to a request whose reply is held.
bool TarloEmulator::handleFrames(Peer& peer) {
    while (!peer.held) {
        if (peer.input.size() < static_cast<std::size_t>(kFrameHeaderBytes)) return true;
        if (peer.input[0] != kMarker) {
            ++protocolErrors_;
            return false;
        }
        std::size_t length = (std::size_t{peer.input[2]} << 8) | peer.input[3];
        if (peer.input.size() < kFrameHeaderBytes + length) return true;
        int slot = peer.input[1];
        std::vector<std::uint8_t> payload(peer.input.begin() + kFrameHeaderBytes,
                                          peer.input.begin() + kFrameHeaderBytes + length);
        peer.input.erase(peer.input.begin(), peer.input.begin() + kFrameHeaderBytes + length);
        if (!handleFrame(peer, slot, std::move(payload))) return false;
    }
    return true;
}

// Sends a held reply once its hook gives it, then goes on with the requests that waited behind it.
bool TarloEmulator::settleHold(Peer& peer) {
    const TarloHold& hold = *peer.held->second;
    const bool due = std::chrono::steady_clock::now() >= hold.until;
    std::optional<TarloReply> reply = hold.settle(due);
    if (!reply && !due) return true;
    const TarloRequest request = std::move(peer.held->first);
    peer.held.reset();
    return send(peer, request, reply ? *reply : TarloReply::none()) && handleFrames(peer);
}

bool TarloEmulator::handleFrame(Peer& peer, int slot, std::vector<std::uint8_t> payload) {
    ++peer.receiveCounter;
    if (peer.pending) {
        TarloRequest request = std::move(*peer.pending);
        peer.pending.reset();
        request.payload = std::move(payload);
        return answer(peer, request);
    }
    TarloPayloadReader header(payload);
    std::uint16_t tag = header.u16();
    std::uint16_t flags = header.u16();
    std::uint32_t code = header.u32();
    if (payload.size() != static_cast<std::size_t>(kCommandHeaderBytes) ||
        tag != tagOf(peer.receiveCounter)) {
        ++protocolErrors_;
        return false;
    }
    TarloRequest request{slot, peer.id, code, {}};
    if (flags & kFlagDataFollows) {
        peer.pending = std::move(request);
        return true;
    }
    return answer(peer, request);
}

TarloReply TarloEmulator::replyFor(const TarloRequest& request) {
    TarloHook hook;
    std::pair<std::int32_t, std::int32_t> identity;
    {
        std::lock_guard lock(mutex_);
        log_.push_back(request);
        auto h = hooks_.find({request.slot, request.code});
        if (h != hooks_.end()) hook = h->second;
        auto id = identify_.find(request.slot);
        identity = id != identify_.end() ? id->second : defaultIdentify_;
    }
    if (hook) return hook(request);
    if (request.code == kIdentifyCommand)
        return TarloReply{TarloPayload().i32(identity.first).i32(identity.second), true, false};
    return TarloReply::status(-1);
}

bool TarloEmulator::answer(Peer& peer, const TarloRequest& request) {
    return send(peer, request, replyFor(request));
}

bool TarloEmulator::send(Peer& peer, const TarloRequest& request, const TarloReply& reply) {
    if (reply.hold) {
        peer.held.emplace(request, reply.hold);
        return true;
    }
    std::optional<TarloFault> fault;
    std::chrono::milliseconds delay{0};
    {
        std::lock_guard lock(mutex_);
        if (!faults_.empty()) {
            fault = faults_.front();
            faults_.pop_front();
        }
        if (const auto d = delays_.find({request.slot, request.code}); d != delays_.end()) delay = d->second;
    }
    std::this_thread::sleep_for(delay);
    if (fault == TarloFault::CloseConnection) return false;
    if (reply.silent) return true;

    std::vector<std::uint8_t> out;
    auto appendReply = [&](int slot, std::uint32_t code, const TarloReply& r, bool broken) {
        std::vector<std::uint8_t> header;
        int tagIndex = peer.sendCounter++;
        if (broken && fault == TarloFault::WrongTag) ++tagIndex;
        put16(header, tagOf(tagIndex));
        put16(header, r.withData ? kFlagDataFollows : 0);
        put16(header, static_cast<std::uint16_t>(~code >> 16));
        put16(header, static_cast<std::uint16_t>(~code));
        std::size_t at = out.size();
        appendFrame(out, slot, header);
        if (broken && fault == TarloFault::WrongMarker) out[at] = 0xB7;
        if (broken && fault == TarloFault::OversizedLength) out[at + 2] |= 0x80;
        if (!r.withData) return;
        std::vector<std::uint8_t> data = r.data;
        if (broken && fault == TarloFault::ShortData) data.resize(data.size() < 2 ? 0 : data.size() - 2);
        if (broken && fault == TarloFault::LongData) data.insert(data.end(), 6, 0xEE);
        peer.sendCounter++;
        appendFrame(out, slot, data);
    };
    if (fault == TarloFault::UnrelatedCodeFirst)
        appendReply(request.slot, request.code + 1, TarloReply::status(0), false);
    if (fault == TarloFault::OtherSlotFirst)
        appendReply((request.slot + 1) & 0xFF, request.code, reply, false);
    appendReply(request.slot, request.code, reply, true);
    peer.output.insert(peer.output.end(), out.begin(), out.end());
    return flush(peer);
}

// Hands the client what its socket takes now, never waiting for it: a client that does not read
// its replies holds up nothing but itself, and is closed once its replies outgrow the queue.
bool TarloEmulator::flush(Peer& peer) {
    while (peer.queued() > 0) {
        const ssize_t n =
            ::send(peer.fd, peer.output.data() + peer.outputSent, peer.queued(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && wouldBlock()) break;
        if (n <= 0) return false;
        peer.outputSent += static_cast<std::size_t>(n);
    }
    if (peer.queued() == 0) {
        peer.output.clear();
        peer.outputSent = 0;
    }
    return peer.queued() <= queueLimit_;
}

} // namespace emulator
