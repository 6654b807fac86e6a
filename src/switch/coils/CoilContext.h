#pragma once
// What the coil transfer and the relay operations work on: the session's cards in module-list
// order, their coil images, the device link that reaches them and the error texts failures are
// raised with. Built from the switch driver object for the length of one call.
#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "link/device/ClientManager.h"
#include "link/errors/ErrorManager.h"
#include "switch/model/ModelTables.h"
#include "switch/model/ModuleEntry.h"
#include "switch/routing/RelayStateImages.h"

class CardTurns;

struct CoilContext {
    ClientManager& link;
    ErrorManager& errors;
    const std::deque<ModuleEntry>& modules;
    RelayStateImages& images;
    // No card is asked while the session is simulated.
    bool simulate = false;
    // A scan may still run on the cards (one this session started, or one an open without reset
    // found running): the commanded image holds what the session knows the scan leaves, so a read
    // of the relays must not stand for it and goes into an image of its own.
    bool scanMayRun = false;
    // The modules are the session's whole list, so a write answers for every card's image. A part
    // that sends its own card's coils inside another write (the relay-built verification port)
    // answers for that card alone: the other cards' changes are the outer write's to send.
    bool everyCard = true;
    // Set: each card's exchanges of a write wait no longer than its turn (a call bound to a
    // deadline, as the emergency stop); null: the link's own time-outs. Either way a failure leaves
    // as the failure of the card it came from, its text naming the card.
    CardTurns* turns = nullptr;

    // The image a read of the relays refreshes and reports from.
    std::vector<CoilStateBits>& readImage() const {
        return scanMayRun ? images.readDuringScan : images.commanded;
    }
};

// The parallel I/O port that signals a read-back mismatch, and how it is driven.
struct VerificationOutput {
    VerifyOutputSelector& selector;
    std::size_t portCount = 0;        // parallel I/O records of the model
    std::function<void()> setError;   // the error-set value under the error mask
    std::function<void()> clearError; // the error-clear value under the error mask

    bool valid() const {
        return selector.portIndex >= 0 && static_cast<std::size_t>(selector.portIndex) < portCount;
    }
};
