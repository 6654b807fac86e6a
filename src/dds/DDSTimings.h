#pragma once
// The fixed waits of matching and of the node reset handshake. The defaults are the protocol's;
// tests lower them so that a run against an emulated node stays short.
#include <atomic>
#include <chrono>

struct DDSTimings {
    // Slept before the match waits, so that discovery of peers can start.
    static inline std::atomic<int> settleMs{2000};
    static inline std::atomic<int> subscriptionMatchMs{4000};
    static inline std::atomic<int> publicationMatchMs{8000};
    // How long one node has to answer the reset command.
    static inline std::atomic<int> handshakeReplyMs{4000};
    // The request time-out a new device link starts with, for the whole of one exchange.
    static inline std::atomic<int> requestTimeoutMs{12000};

    static std::chrono::milliseconds of(const std::atomic<int>& value) {
        return std::chrono::milliseconds(value.load());
    }
};
