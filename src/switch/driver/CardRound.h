#pragma once
// One request to every card of a set at once, each answer taken as it comes, all within one
// deadline: the road by which the stop, the abort, the emergency stop and the resets reach the
// cards, so that a card that never answers, or answers late, holds no other card's request and
// costs no later one. Over Tarlo it is a TarloRound (link/tarlo/TarloRound.h), over the object
// protocol the link's writes of one key to every card together (ClientManager::putEachWithin); the
// scanning question takes the same Tarlo round (switch/scan/ScanQuestion.cpp).
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "link/errors/ErrorCode.h"
#include "switch/model/ModuleEntry.h"

class ClientManager;

struct CardReply {
    bool answered = true;       // an answer came in time (a refusal too)
    ErrorCode code = 0;         // over Tarlo: the card's status, or the failure of the exchange
    std::exception_ptr failure; // what the device link raised for the card

    bool done() const { return answered && code == 0 && !failure; }
    // Raises the card's failure, if any, as the link gave it (a Tarlo code with its own text).
    void raise(const ModuleEntry& module, const class ErrorManager& errors) const;
};

// The request: a Tarlo command without data, answered with a status ("%4"), and the key an
// object-protocol card is written (without value) under its object path.
struct CardRequest {
    std::uint32_t tarloCommand;
    const char* key;
};

using CardRoundClock = std::chrono::steady_clock;

// Sends the request to every card of the list, Tarlo ones first, and takes the answers until each
// card answered or the deadline passed (each wait no longer than the link's own time-out). The
// replies in list order; nothing raises for a card.
std::vector<CardReply> sendToEveryCard(ClientManager& link, const std::vector<const ModuleEntry*>& cards,
                                       const CardRequest& request, CardRoundClock::time_point deadline);

// A deadline no wait of the link reaches: each card then has the link's own time-out.
CardRoundClock::time_point linkTimeOut();
