// The connect sequence shared by every device link: resource strings become hosts and slot texts,
// the object-protocol cards are discovered, the rest is tried over Tarlo, and the tables that every
// other part reads (address groups, card records) are filled.
#include <boost/algorithm/string/predicate.hpp>
#include <optional>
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
#include "link/errors/InternalException.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"

namespace {

constexpr ErrorCode kInternal = E_ZELTOSWITCH_INTERNAL;
constexpr ErrorCode kUnknownResource = commonCode::kUnknownResource;
constexpr const char* kListLengths = "Slot/client lists were not the same length";

// A resource string read into its host and the slot text it names, before any name is resolved.
struct NamedPart {
    std::string host;
    std::string slotText;
};

// The resource name a refusal quotes: as the program wrote it, when the core keeps it; else the
// resource strings the link was given, joined as a resource name joins them.
std::string quotedResourceName(DeviceLinkCore* core, const std::deque<std::string>& resourceStrings) {
    std::string name = core != nullptr ? core->deviceLinkResourceName() : std::string();
    if (!name.empty()) return name;
    for (const std::string& resource : resourceStrings)
        name += (name.empty() ? "" : "|") + resource;
    return name;
}

// Every resource string is read before any name is resolved or any host asked, so that a string
// that names no device fails the open at once.
std::vector<NamedPart> readResourceStrings(const std::deque<std::string>& resourceStrings,
                                           const std::string& quoted, const ErrorManager* errors) {
    std::vector<NamedPart> named;
    for (const std::string& resource : resourceStrings) {
        std::string host = resource;
        try {
            normalizeResourceHost(host);
        } catch (const ResourceStringError&) {
            raiseLinkError(kUnknownResource, {}, errors);
        }
        std::string slotText;
        splitResourceSlots(host, slotText);
        // Refused, as "Slots" refuses a slot given twice: one card would stand as two modules, and an
        // "::inst" part names one card.
        if (namesACardTwice(slotText) || listsSeveralInstruments(slotText))
            raiseLinkErrorWith(kUnknownResource, quoted, errors);
        named.push_back({std::move(host), std::move(slotText)});
    }
    return named;
}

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
        std::vector<std::string> hostsNamed; // as the open names each host it met nothing on
        const std::string quoted = quotedResourceName(core, resourceStrings);
        for (NamedPart& part : readResourceStrings(resourceStrings, quoted, errorTexts())) {
            // A resource with no host at all has none to name, and none to ask.
            if (nameOfHost(part.host).empty()) UnreachedHosts().raiseUnresolved(errorTexts());
            std::optional<std::string> address = resolvedAddress(part.host);
            if (!address) unreachedHosts.recordUnresolved(part.host);
            if (part.slotText.empty()) {
                // Resource strings without slots take the DriverSetup slot lists in turn.
                if (!slotLists.empty()) {
                    if (nextSlotList >= slotLists.size())
                        raiseLinkError(kInternal, kListLengths, errorTexts());
                    part.slotText = slotLists[nextSlotList++];
                }
            } else if (boost::istarts_with(part.slotText, "slot") && !slotLists.empty()) {
                raiseLinkError(kInternal, "Cannot mix new-style and old-style slots string", errorTexts());
            }
            if (!address) {
                hostsNamed.push_back(part.host);
                continue;
            }
            escapePercent(*address);
            hostsNamed.push_back(*address);
            parts.push_back({*address, part.slotText});
            // A host written with the Tarlo port is a Tarlo host: asked over Tarlo alone, and known by
            // its name without the port, as the Tarlo client reaches it on that port anyway.
            if (const std::optional<std::string> tarloHost = tarloHostOfAddress(*address)) {
                tarloHosts.push_back(*tarloHost);
                tarloSlotTexts.push_back(part.slotText);
                addAddress(*tarloHost);
                continue;
            }
            hostList.push_back(*address);
            slotTexts.push_back(part.slotText);
            addAddress(*address);
        }
        // Refused before any host is asked: a card opened twice would be two modules of one card.
        if (reachesACardTwice(parts)) raiseLinkErrorWith(kUnknownResource, quoted, errorTexts());
        if (unreachedHosts.anyUnresolved())
            failForUnresolvedNames(hostList, slotTexts, tarloHosts, tarloSlotTexts, hostsNamed);
        if (hostList.size() + tarloHosts.size() != resourceStrings.size() ||
            slotTexts.size() + tarloSlotTexts.size() != resourceStrings.size())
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
    // Two cards of one number would be one card to every name a program writes: refused as a name
    // that reaches a card twice is, rather than one of them dropped.
    if (cardsShareANumber())
        raiseLinkErrorWith(kUnknownResource, quotedResourceName(core, resourceStrings), errorTexts());
}

// A name the resolver does not know fails the open; the other hosts are asked first all the same,
// so that the failure names each host of the resource name that gave no card, and why, and the
// user mends them all at once.
void ClientManager::failForUnresolvedNames(const PathList& hostList, const PathList& slotTexts,
                                           PathList tarloHosts, PathList tarloSlotTexts,
                                           const std::vector<std::string>& hostsNamed) {
    if (!hostList.empty() || !tarloHosts.empty()) {
        try {
            discoverCards(hostList, slotTexts, tarloHosts, tarloSlotTexts);
            closeTarloClient();
            initTarloClient(tarloHosts, tarloSlotTexts);
        } catch (const InternalException& e) {
            // A card its host listed but that then gave no listing is named with its own cause;
            // the hosts that gave no card are noted with theirs and raised below.
            if (e.code == E_ZELTOSWITCH_NET_ERROR) throw;
        }
    }
    unreachedHosts.putInOrder(hostsNamed);
    unreachedHosts.raiseUnresolved(errorTexts());
}
