#pragma once
// A write to a group of object-protocol cards (every card's "common/reset", say) that one card
// fails: the failure leaves as that card's (CardFailure), its text naming the card, so that a
// station learns which card to look at, as it does from a call that asks each card in turn.
#include <cstdint>

#include "link/device/ClientManager.h"

// Runs the group step; a transfer failure whose first failed request reached a card of the session
// leaves as that card's failure, anything else as it came.
template <class Step> void runOnCardGroup(ClientManager& link, Step&& step);

// The slot of the card of the first failed request of the transfer failure being handled, or 0
// when it names no card of the session.
std::int32_t slotOfFailedGroupRequest(ClientManager& link);
[[noreturn]] void raiseForGroupCard(ClientManager& link);

template <class Step> void runOnCardGroup(ClientManager& link, Step&& step) {
    try {
        step();
    } catch (...) {
        raiseForGroupCard(link);
    }
}
