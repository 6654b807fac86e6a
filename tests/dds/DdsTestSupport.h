#pragma once
// What the DDS tests share: a domain id of this test run's own (so runs without a private network
// namespace do not meet), the loopback interface, and short matching waits.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "dds/DDSTimings.h"

namespace ddstest {

// RTPS derives the ports from the domain id; above 232 they pass 65535 and no socket opens.
inline constexpr std::int32_t kHighestDomain = 229;

// ctest hands each test program its own id (ZELTO_DDS_TEST_DOMAIN), so that programs run side by
// side never share a domain; a program started by hand takes one from its process id, above the
// ids ctest gives.
inline std::int32_t testDomain() {
    static const std::int32_t domain = [] {
        if (const char* given = std::getenv("ZELTO_DDS_TEST_DOMAIN")) {
            char* end = nullptr;
            const long id = std::strtol(given, &end, 10);
            if (end != given && *end == '\0' && id >= 0 && id <= kHighestDomain)
                return static_cast<std::int32_t>(id);
        }
        return 100 + static_cast<std::int32_t>(getpid() % (kHighestDomain - 100 + 1));
    }();
    return domain;
}

inline const std::string kLoopback = "127.0.0.1";

// The settle time for a link that asks nodes of several processes. Its match waits end at the
// first node's match, and a node whose endpoints this side has not met when its command or request
// goes out never gets it; the settle time before those waits is what gives discovery the time to
// meet them all (the protocol's is 2 s).
inline constexpr int kSettleForSeveralNodesMs = 500;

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

// Match waits longer than any test run, for the life of the object: a run that ends at all under
// them had every wait for matches end at its first match, none run out.
class EndlessMatchWaits {
public:
    EndlessMatchWaits()
        : subscription_(DDSTimings::subscriptionMatchMs.exchange(kHour)),
          publication_(DDSTimings::publicationMatchMs.exchange(kHour)) {}
    ~EndlessMatchWaits() {
        DDSTimings::subscriptionMatchMs = subscription_;
        DDSTimings::publicationMatchMs = publication_;
    }

private:
    static constexpr int kHour = 3'600'000;
    int subscription_;
    int publication_;
};

} // namespace ddstest
