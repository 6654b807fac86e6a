/*
 * Fetches the session's device link and hands it out only when its object card list has entries.
 */
#include "switch/parts/ObjectCardFeature.h"

#include "link/device/ClientManager.h"
#include "link/http/TransferExceptions.h"
#include "switch/driver/ImpSwitch.h"

ClientManager& objectCardsOf(ImpZeltoInherent* core) {
    ClientManager& link = *switchOf(core).clientManager;
    if (link.objectCards.empty()) throw jboe::EmptyTransfer("");
    return link;
}
