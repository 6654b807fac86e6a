/*
 * Translates the device link's card paths into the switch model's module entries, keeping their
 * order so that an index means the same card in both lists. It also sets the slot prefix used when
 * there is just one card.
 */
#include "switch/loading/ModuleList.h"

#include "core/session/ImpZeltoInherent.h"
#include "link/device/ClientManager.h"

void buildModuleList(ClientManager& link, std::deque<ModuleEntry>& modules, std::string& singleModulePrefix) {
    modules.clear();
    for (const std::string& cardPath : link.cardPaths) {
        // A card without a record reads as slot 0, card 0, as the link's own lookups do.
        const CardRecord& record = link.cardTable[cardPath];
        ModuleEntry entry;
        entry.path = cardPath + "switch/";
        entry.slot = record.slotNumber;
        entry.moduleIndex = record.cardIndex;
        if (link.tarloCards.count(cardPath) != 0) {
            entry.transport = kTransportTarlo;
            entry.tarloNode = link.tarloNodes[cardPath];
        } else {
            // Such a card has no Tarlo node, so tarloNode is filled with its card index.
            entry.transport = kTransportObjectProtocol;
            entry.tarloNode = entry.moduleIndex;
        }
        modules.push_back(entry);
    }
    singleModulePrefix.clear();
    // The size test also guarantees that modules.front() exists.
    if (link.cardPaths.size() == 1) singleModulePrefix = instrumentNamePrefix(modules.front().slot);
}
