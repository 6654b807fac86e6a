#pragma once
// The Tarlo half of the card emulator: a TCP listener (by default on port 7117 of a loopback
// address such as 127.0.6.1; every test takes its own address) that serves several card slots
// on each connection. It answers identify requests from a per-slot table, any (slot, code) through
// a hook, and can be told to break its next replies in the ways a faulty card would.
//
// How requests are served: one thread serves every connection. It takes the requests of a
// connection one at a time, in the order they arrived, and answers each before it looks at the
// next one of that connection, as a card does; hooks run on that thread. Replies never wait for
// their client: what its socket does not take at once waits in a queue of its connection, and a
// connection whose queue outgrows its limit (a client that sends and does not read) is closed. A hook that
// blocks (sleeps) therefore stalls every connection until it returns. A hook that has no answer yet returns a
// held reply instead (TarloReply::held): its connection then answers nothing else until the held reply has
// gone out (later requests wait in their order), while the other connections are served meanwhile, so a
// request on another connection can be what ends the hold.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace emulator {

struct TarloRequest {
    int slot = 0;
    int connection = 0; // the connection it came on, numbered from 1 in the order of acceptance
    std::uint32_t code = 0;
    std::vector<std::uint8_t> payload;
};

struct TarloHold;

struct TarloReply {
    TarloReply() = default;
    TarloReply(std::vector<std::uint8_t> data, bool withData = true, bool silent = false)
        : data(std::move(data)), withData(withData), silent(silent) {}

    std::vector<std::uint8_t> data;  // payload of the data frame
    bool withData = true;            // false: a header frame only (flags 0)
    bool silent = false;             // true: no reply at all
    std::shared_ptr<TarloHold> hold; // set: the reply comes later (see held)

    static TarloReply status(std::int32_t status);
    static TarloReply none() { return TarloReply{{}, false, true}; }
    // A reply that is not ready yet: the emulator asks `settle` for it on its own thread after
    // every round in which it served any connection, at least every 10 ms, and once more with
    // `due` true when `until` has come, when it must give one. Until then the request's
    // connection is held.
    static TarloReply held(std::chrono::steady_clock::time_point until,
                           std::function<std::optional<TarloReply>(bool due)> settle);
};

struct TarloHold {
    std::chrono::steady_clock::time_point until;
    std::function<std::optional<TarloReply>(bool due)> settle;
};

// One-shot faults, each applied to the next reply in the order they were injected.
enum class TarloFault {
    WrongTag,           // the reply header's tag is off by one
    WrongMarker,        // the reply header frame starts with 0xB7
    OversizedLength,    // the reply header frame's length has its top bit set
    UnrelatedCodeFirst, // a complete reply with another code goes out first
    OtherSlotFirst,     // the same reply from the next slot goes out first
    ShortData,          // the data frame lacks its last two bytes
    LongData,           // the data frame carries six bytes more
    CloseConnection,    // the connection is closed instead of answered
};

using TarloHook = std::function<TarloReply(const TarloRequest&)>;

class TarloEmulator {
public:
    explicit TarloEmulator(std::string address, int port = 7117);
    ~TarloEmulator();
    TarloEmulator(const TarloEmulator&) = delete;
    TarloEmulator& operator=(const TarloEmulator&) = delete;

    // Binds and starts serving on a thread of its own; false when the address cannot be bound.
    bool start();
    void stop();
    const std::string& address() const { return address_; }
    int port() const { return port_; }

    // Identify (0x7FFF0003) replies "%4 %4": status and class id. Slots without an entry answer
    // with the default, at first status 0 and class 0 (no card of a known class).
    void setIdentify(int slot, std::int32_t status, std::int32_t classId);
    void setDefaultIdentify(std::int32_t status, std::int32_t classId);
    // Answers `code` at `slot`; takes precedence over the identify table. Runs on the emulator's
    // one thread (see above). Commands without hook or identify entry get the status -1.
    void setHook(int slot, std::uint32_t code, TarloHook hook);
    // Replies to `code` at `slot` go out `delay` after their request came, as from a card that is
    // busy that long (zero: at once again); the emulator serves nothing else meanwhile.
    void delayReplies(int slot, std::uint32_t code, std::chrono::milliseconds delay);
    void injectFault(TarloFault fault);
    // The bytes of replies a connection may leave untaken before it is closed (1 MiB at first).
    void limitQueuedReplies(std::size_t bytes);
    // Called on the emulator's thread with the connection's number once it has closed, so that what
    // a card keeps per connection (an open file) goes with it.
    void onConnectionClosed(std::function<void(int connection)> hook);

    std::vector<TarloRequest> log() const;
    void clearLog();
    int connectionsAccepted() const { return accepted_; }
    // Connections open now: accepted and not yet closed by either side (a client's close is seen
    // in the round after it).
    int connectionsOpen() const { return open_; }
    // Requests whose frames broke the protocol (bad marker, tag or header); such a connection is closed.
    int protocolErrors() const { return protocolErrors_; }

private:
    struct Peer;
    void serve();
    void closed(int connection);
    bool readFrom(Peer& peer);
    bool handleFrames(Peer& peer);
    bool handleFrame(Peer& peer, int slot, std::vector<std::uint8_t> payload);
    bool settleHold(Peer& peer);
    bool answer(Peer& peer, const TarloRequest& request);
    bool send(Peer& peer, const TarloRequest& request, const TarloReply& reply);
    bool flush(Peer& peer);
    TarloReply replyFor(const TarloRequest& request);

    std::string address_;
    int port_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;

    mutable std::mutex mutex_;
    std::map<int, std::pair<std::int32_t, std::int32_t>> identify_;
    std::pair<std::int32_t, std::int32_t> defaultIdentify_{0, 0};
    std::map<std::pair<int, std::uint32_t>, TarloHook> hooks_;
    std::map<std::pair<int, std::uint32_t>, std::chrono::milliseconds> delays_;
    std::deque<TarloFault> faults_;
    std::vector<std::function<void(int)>> closedHooks_;
    std::vector<TarloRequest> log_;
    std::atomic<int> accepted_{0};
    std::atomic<int> open_{0};
    std::atomic<int> protocolErrors_{0};
    std::atomic<std::size_t> queueLimit_{std::size_t{1} << 20};
};

} // namespace emulator
