#pragma once
// Raises the device link's Tarlo time-out to at least a given value for one operation and puts the
// old value back however the operation ends. A simulated session's time-out is left alone.
#include <cstdint>

#include "link/device/ClientManager.h"

class TarloTimeoutRaise {
public:
    TarloTimeoutRaise(ClientManager& link, bool simulating, std::int64_t atLeastMs)
        : link_(link), active_(!simulating), savedMs_(link.getTarloTimeout()) {
        if (active_ && savedMs_ < atLeastMs) link_.setTarloTimeout(atLeastMs);
    }
    ~TarloTimeoutRaise() {
        try {
            restore();
        } catch (...) {
            // The saved value was the link's own, so setting it back cannot be refused.
        }
    }
    TarloTimeoutRaise(const TarloTimeoutRaise&) = delete;
    TarloTimeoutRaise& operator=(const TarloTimeoutRaise&) = delete;

    void restore() {
        if (!active_) return;
        active_ = false;
        link_.setTarloTimeout(savedMs_);
    }

private:
    ClientManager& link_;
    bool active_;
    std::int64_t savedMs_;
};
