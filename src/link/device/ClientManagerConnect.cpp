// The connect sequence shared by every device link: resource strings become hosts and slot texts,
// the object-protocol cards are discovered, the rest is tried over Tarlo, and the tables that every
// other part reads (address groups, card records) are filled.
#include <boost/algorithm/string/predicate.hpp>
#include <vector>

#include "link/device/CardsReachedTwice.h"
#include "link/device/ClientManager.h"
#include "link/device/DeviceLinkCore.h"
#include "link/device/LinkErrors.h"
#include "link/device/NetworkHelpers.h"
#include "link/device/ResourceString.h"
#include "link/device/SlotText.h"
#include "link/errors/CommonErrorCodes.h"
#include "link/errors/ErrorCode.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"

namespace {

constexpr ErrorCode kInternal = E_ZELTOSWITCH_INTERNAL;
constexpr ErrorCode kUnknownResource = commonCode::kUnknownResource;
constexpr const char* kListLengths = "Slot/client lists were not the same length";

} // namespace

void ClientManager::connect(const std::deque<std::string>& resourceStrings) {
    unreachedHosts.clear();
    localAddress = getLocalIpAddress();
    PathList hostList;
    PathList slotTexts;
    PathList tarloHosts;
    PathList tarloSlotTexts;
    std::deque<std::string> noSlotLists;
    const std::deque<std::string>& slotLists = core != nullptr ? core->deviceLinkSlotLists() : noSlotLists;

    if (!simulate) {
        std::size_t nextSlotList = 0;
        std::vector<ResourcePart> parts;
        for (const std::string& resource : resourceStrings) {
            std::string host = resource;
            try {
                normalizeResourceHost(host);
            } catch (const ResourceStringError&) {
                raiseLinkError(kUnknownResource, {}, errorTexts());
            }
            std::string slotText;
            splitResourceSlots(host, slotText);
            // Refused, as "Slots" refuses a slot given twice, before any host is asked.
            if (namesACardTwice(slotText)) raiseLinkErrorWith(kUnknownResource, resource, errorTexts());
            std::string address = resolveHostAddress(host);
            escapePercent(address);
            if (slotText.empty()) {
                // Resource strings without slots take the DriverSetup slot lists in turn.
                if (!slotLists.empty()) {
                    if (nextSlotList >= slotLists.size())
                        raiseLinkError(kInternal, kListLengths, errorTexts());
                    slotText = slotLists[nextSlotList++];
                }
            } else if (boost::istarts_with(slotText, "slot") && !slotLists.empty()) {
                raiseLinkError(kInternal, "Cannot mix new-style and old-style slots string", errorTexts());
            }
            hostList.push_back(address);
            slotTexts.push_back(slotText);
            addAddress(address);
            parts.push_back({resource, address, slotText});
        }
        // Refused before any host is asked: a card opened twice would be two modules of one card.
        if (const std::string twice = partsReachingACardTwice(parts); !twice.empty())
            raiseLinkErrorWith(kUnknownResource, twice, errorTexts());
        if (hostList.size() != resourceStrings.size() || slotTexts.size() != resourceStrings.size())
            raiseLinkError(kInternal, kListLengths, errorTexts());
        discoverCards(hostList, slotTexts, tarloHosts, tarloSlotTexts);
    } else if (slotLists.empty()) {
        deriveSlotLists(resourceStrings);
    }

    // A client left behind by an earlier, failed connect still holds its sockets: close it rather
    // than drop it.
    closeTarloClient();
    initTarloClient(tarloHosts, tarloSlotTexts);

    if (cardPaths.empty()) unreachedHosts.raiseNoModules(errorTexts());

    PathList objectProtocolCards;
    for (const std::string& card : cardPaths) {
        if (tarloCards.count(card) != 0) {
            addHost(hostOfAddress(card));
            if (simulate) addAddress(hostOfAddress(card));
        } else {
            objectProtocolCards.push_back(card);
        }
    }
    allCardsGroup = registerAddressGroup(objectProtocolCards);
    commonGroup = createAddressGroup("common/");
    buildCardRecords();
}
