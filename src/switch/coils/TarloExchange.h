#pragma once
// The bookkeeping every Tarlo command of the switch parts shares: how the results of a send and a
// receive become one outcome, and the arrays the stack allocates for a reply.
#include <cstdint>

#include "link/tarlo/TarloMessage.h"

// The failure of one half of an exchange: a negative result as it came, an item count other than
// none and the format's own as 0xBAAD002C, otherwise 0.
int tarloItemsFailure(int result, int formatItems);

// The outcome of one command: the receive failure, else a non-zero reply status, else the send
// failure.
int tarloOutcome(int sendFailure, int receiveFailure, std::int32_t status);

// A %a4 reply item that the stack allocates; released whatever the outcome of the exchange.
struct TarloWords {
    TarloWords() = default;
    ~TarloWords() {
        if (data) tarloFreeArray(data);
    }
    TarloWords(const TarloWords&) = delete;
    TarloWords& operator=(const TarloWords&) = delete;

    // The words the reply carried; a reply without data carried none.
    std::int32_t size() const { return data ? count : 0; }
    // Word i, 0 beyond those received.
    std::uint32_t at(std::int32_t i) const { return i >= 0 && i < size() ? data[i] : 0; }

    std::int32_t count = 0;
    std::uint32_t* data = nullptr;
};
