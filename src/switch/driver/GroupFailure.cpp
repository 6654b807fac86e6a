/*
 * Finds the card behind a failed group write and raises the failure under its slot. Both functions
 * rethrow the exception in flight, so they may only be called while one is being handled, as in
 * runOnCardGroup.
 */
#include "switch/driver/GroupFailure.h"

#include "core/frame/CardFailure.h"
#include "link/http/TransferExceptions.h"
#include "platform/ThreadCancellation.h"

std::int32_t slotOfFailedGroupRequest(ClientManager& link) {
    try {
        throw;
    } catch (const jboe::BadTransfer& e) {
        // Slot 0 means no card was found.
        if (e.failedRequests().empty()) return 0;
        const std::string card = link.findCardPath(e.failedRequests().front().path);
        const auto record = link.cardTable.find(card);
        return card.empty() || record == link.cardTable.end() ? 0 : record->second.slotNumber;
    } catch (...) {
        return 0;
    }
}

void raiseForGroupCard(ClientManager& link) {
    if (unwindingCancelledThread()) throw;
    const std::int32_t slot = slotOfFailedGroupRequest(link);
    if (slot != 0) raiseForCard(slot);
    throw;
}
