// Card discovery over HTTP. A host without a slot text lists its cards under "<host>/card/"; a
// slot text names them. Every card found then lists its own classes, and a card is accepted under
// the first listed entry that is one of the driver's class names followed by "/". Hosts that do
// not answer are handed back for the Tarlo protocol. Discovery runs on a client of its own, so it
// never touches the link's address groups or cache.
#include <exception>

#include "link/device/DeviceLinkCore.h"
#include "link/device/HTTPClientManager.h"
#include "link/device/LinkErrors.h"
#include "link/device/SlotText.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"

namespace {

struct FoundCard {
    std::string path;
    std::string requestedName; // empty for a card taken from a listing
};

std::string listingPathOf(const std::string& host) {
    std::string path = host + "/card/";
    collapseDoubleSlashes(path);
    return path;
}

const std::string& elementText(const jboe::Object& listing, std::size_t i) {
    return listing.at(i).asStringRef();
}

// Reads one path of the host; false when it cannot be read, whatever the reason, which is noted
// for the host.
bool readable(jboe::Client& client, const std::string& path, jboe::Object& reply, UnreachedHosts& unreached,
              const std::string& host) {
    try {
        jboe::Client::Objects results;
        client.get({path}, results);
        reply = std::move(results.front());
        return true;
    } catch (const std::exception& e) {
        unreached.record(host, e);
        return false;
    }
}

// The card listings of the cards found, read at once. A card that its host listed but that gives
// no listing of its own fails the open with the transfer's failure, and the text names each such
// card (its path without the last "/") and why.
void readCardListings(jboe::Client& discovery, const std::deque<FoundCard>& found,
                      jboe::Client::Objects& listings, const ErrorManager* errors) {
    jboe::Client::Paths cardPaths;
    for (const FoundCard& card : found)
        cardPaths.push_back(card.path);
    try {
        discovery.getGroup(discovery.registerAddressGroup(cardPaths), "", listings);
    } catch (const jboe::BadTransfer& e) {
        // a status-only or empty transfer names no card and goes on as it came
        if (e.failedRequests().empty()) throw;
        std::string named;
        for (const jboe::FailedRequest& failed : e.failedRequests()) {
            std::string card = failed.path;
            if (card.ends_with('/')) card.pop_back();
            named += (named.empty() ? "" : "; ") + card + ": " + causeOfFailedRequest(failed);
        }
        raiseLinkErrorWith(E_ZELTOSWITCH_NET_ERROR, e.what(), named, errors);
    }
}

std::string acceptedClass(const jboe::Object& cardListing, const std::deque<std::string>& classNames) {
    const std::size_t count = cardListing.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& entry = elementText(cardListing, i);
        for (const std::string& name : classNames)
            if (entry == name + "/") return name;
    }
    return {};
}

} // namespace

void HTTPClientManager::discoverCards(const PathList& hostList, const PathList& slotTexts,
                                      PathList& tarloHosts, PathList& tarloSlotTexts) {
    jboe::Client discovery;
    discovery.setTransferTimeout(discoveryTimeoutMs);
    std::deque<FoundCard> found;
    bool listingRead = false;
    bool handedOver = false;
    const auto handOver = [&](const std::string& host, const std::string& slotText) {
        tarloHosts.push_back(host);
        tarloSlotTexts.push_back(slotText);
        handedOver = true;
    };

    for (std::size_t h = 0; h < hostList.size(); ++h) {
        const std::string& host = hostList[h];
        const std::string slotText = h < slotTexts.size() ? slotTexts[h] : std::string();
        const std::string listingPath = listingPathOf(host);
        jboe::Object reply;
        if (slotText.empty()) {
            if (!readable(discovery, listingPath, reply, unreachedHosts, host)) {
                handOver(host, slotText);
                continue;
            }
            listingRead = true;
            const std::size_t count = reply.size();
            for (std::size_t i = 0; i < count; ++i) {
                const std::string& entry = elementText(reply, i);
                if (entry.size() < 2 || entry.back() != '/') continue;
                found.push_back({listingPath + entry, {}});
                objectCards.try_emplace(listingPath + entry, entry.substr(0, entry.find('/')));
            }
            continue;
        }
        for (const std::string& item : slotListItems(slotText)) {
            const std::string name = cardNameOfSlotItem(item, errorTexts());
            const std::string cardPath = listingPath + name + "/";
            if (!readable(discovery, cardPath, reply, unreachedHosts, host)) {
                handOver(host, slotText);
                break;
            }
            found.push_back({cardPath, name});
            objectCards.try_emplace(cardPath, name);
        }
    }

    if (found.empty()) {
        // An empty listing ends nothing while another host may still answer over Tarlo (handed
        // over here, or named with the Tarlo port); with no such host left, no card can be found.
        if (listingRead && !handedOver && tarloHosts.empty()) unreachedHosts.raiseNoModules(errorTexts());
        return;
    }

    jboe::Client::Objects listings;
    readCardListings(discovery, found, listings, errorTexts());

    const std::deque<std::string> classNames =
        core != nullptr ? core->GetDriverClassNames() : std::deque<std::string>();
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::string className = acceptedClass(listings[i], classNames);
        if (className.empty()) {
            if (!found[i].requestedName.empty())
                raiseLinkError(E_ZELTOSWITCH_MODEL_NOT_SUPPORTED2, found[i].requestedName, errorTexts());
            continue;
        }
        std::string basePath = found[i].path + "/";
        collapseDoubleSlashes(basePath);
        cardPaths.push_back(basePath);
        cardClasses.try_emplace(basePath, className);
    }
}
