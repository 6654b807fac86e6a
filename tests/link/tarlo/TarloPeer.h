#pragma once
// A Tarlo client over one end of a socket pair, with the test holding the other end as the card:
// the bytes the client sends are read back exactly, and replies are written by hand.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "link/tarlo/TarloClient.h"
#include "link/tarlo/TarloFrame.h"
#include "link/tarlo/TarloMessage.h"
#include "link/tarlo/TarloStatus.h"
#include "link/tarlo/TarloTransport.h"
#include "link/tarlo/TarloWire.h"

using Bytes = std::vector<std::uint8_t>;

class TarloPeer {
public:
    explicit TarloPeer(std::initializer_list<int> slots, int flags = 0) {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        card_ = fds[1];
        std::vector<int> s(slots);
        EXPECT_EQ(tarloClientAdoptSocket(&client_, flags, fds[0], s.data(), static_cast<int>(s.size())), 0);
        client_->budget = {0, 0}; // everything a test expects is already written
    }
    ~TarloPeer() {
        tarloClientClose(client_);
        if (card_ >= 0) ::close(card_);
    }
    TarloPeer(const TarloPeer&) = delete;
    TarloPeer& operator=(const TarloPeer&) = delete;

    TarloClient* client() { return client_; }
    int cardFd() const { return card_; }

    // What the client has sent so far (after flushing it).
    Bytes sent() {
        EXPECT_GE(tarloFlush(client_), 0);
        Bytes out;
        std::uint8_t chunk[65536];
        pollfd p{card_, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            ssize_t n = ::recv(card_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n <= 0) break;
            out.insert(out.end(), chunk, chunk + n);
        }
        return out;
    }
    void write(const Bytes& bytes) {
        ASSERT_EQ(::send(card_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    void closeCard() {
        ::close(card_);
        card_ = -1;
    }

private:
    TarloClient* client_ = nullptr;
    int card_ = -1;
};

// Frame bytes written by hand: marker, slot, big-endian length, payload.
inline Bytes frame(int slot, const Bytes& payload) {
    Bytes out{tarlo_wire::kMarker, static_cast<std::uint8_t>(slot),
              static_cast<std::uint8_t>(payload.size() >> 8), static_cast<std::uint8_t>(payload.size())};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A reply header frame: tag of the frame index, flags, code.
inline Bytes replyHeader(int slot, int frameIndex, std::uint16_t flags, std::uint32_t code) {
    std::uint16_t tag = tarlo_wire::tagOf(frameIndex);
    return frame(slot, {static_cast<std::uint8_t>(tag >> 8), static_cast<std::uint8_t>(tag),
                        static_cast<std::uint8_t>(flags >> 8), static_cast<std::uint8_t>(flags),
                        static_cast<std::uint8_t>(code >> 24), static_cast<std::uint8_t>(code >> 16),
                        static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)});
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The code a card answers the identify command with.
constexpr std::uint32_t kIdentifyReply = ~tarlo_wire::kIdentifyCommand;

inline Bytes be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// A reply with a data frame, the header at receive frame `index`.
inline Bytes reply(int slot, int index, std::uint32_t code, const Bytes& data) {
    return replyHeader(slot, index, 1, code) + frame(slot, data);
}
