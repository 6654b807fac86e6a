#pragma once
// What the DDS tests share: a domain id of this test run's own (so runs without a private network
// namespace do not meet), the loopback interface, and short matching waits.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "dds/DDSTimings.h"

namespace ddstest {

inline std::int32_t testDomain() {
    return 1 + static_cast<std::int32_t>(getpid() % 200);
}

inline const std::string kLoopback = "127.0.0.1";

// Lowers the fixed waits for the life of the object; a node that exists matches well within them.
class ShortWaits {
public:
    ShortWaits(int handshakeReplyMs = 1500) {
        DDSTimings::settleMs = 0;
        DDSTimings::subscriptionMatchMs = 3000;
        DDSTimings::publicationMatchMs = 3000;
        DDSTimings::handshakeReplyMs = handshakeReplyMs;
        DDSTimings::requestTimeoutMs = 2000;
    }
    ~ShortWaits() {
        DDSTimings::settleMs = 2000;
        DDSTimings::subscriptionMatchMs = 4000;
        DDSTimings::publicationMatchMs = 8000;
        DDSTimings::handshakeReplyMs = 4000;
        DDSTimings::requestTimeoutMs = 12000;
    }
};

} // namespace ddstest
