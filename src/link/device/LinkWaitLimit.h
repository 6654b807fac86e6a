#pragma once
// Holds every wait of the device link for a card's answer (a Tarlo reply or connection, an
// object-protocol transfer, a DDS request) to what a deadline leaves, never longer than the link's
// own time-out; the link's limits are put back however the scope ends. For calls bound to a time
// whatever a card does.
#include <chrono>
#include <cstdint>

#include "link/tarlo/TarloBudget.h"

class ClientManager;
struct TarloClient;

class LinkWaitLimit {
public:
    using Clock = std::chrono::steady_clock;

    explicit LinkWaitLimit(ClientManager& link);
    ~LinkWaitLimit();
    LinkWaitLimit(const LinkWaitLimit&) = delete;
    LinkWaitLimit& operator=(const LinkWaitLimit&) = delete;

    // From now on each wait lasts no longer than the deadline leaves; one already past leaves a
    // Tarlo wait only what has arrived, and an object-protocol exchange a millisecond.
    void until(Clock::time_point deadline);

private:
    ClientManager& link_;
    TarloClient* tarlo_;
    TarloBudget savedBudget_{};
    std::int64_t savedExchangeMs_;
};
