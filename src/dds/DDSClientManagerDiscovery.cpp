// Card discovery over DDS: after the reset handshake (once per link), each host lists its cards
// under "<host>/card" or names them in its slot text; every card found lists its classes, and a card
// naming one of the driver's classes is connected. Hosts that cannot be read this way go to Tarlo.
#include <algorithm>
#include <exception>

#include "dds/CardOrder.h"
#include "dds/DDSClientManager.h"
#include "link/device/DeviceLinkCore.h"
#include "link/device/LinkErrors.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "platform/ThreadCancellation.h"

namespace {

constexpr ErrorCode kNotSupportedModel = E_ZELTOSWITCH_MODEL_NOT_SUPPORTED2;

struct FoundCard {
    std::string groupPath; // a listed card's has no final "/"
    std::string cardPath;
    std::string slotName; // empty for a card taken from a listing
};

std::string collapsed(std::string path) {
    collapseDoubleSlashes(path);
    return path;
}

std::string cardPathOf(const std::string& host, const std::string& name) {
    return collapsed(host + "/card/" + name + "/");
}

// The card names of a listing: every string naming a slot or an instrument, once, as received.
std::vector<std::string> listedCards(const ObjectList& listing) {
    std::vector<std::string> names;
    for (const jboe::Object& value : listing) {
        const std::size_t count = value.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& name = value.at(i).asStringRef();
            if (name.find("slot") == std::string::npos && name.find("inst") == std::string::npos) continue;
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
    }
    return names;
}

// The first of the card's classes that the driver accepts; "" when none.
std::string acceptedClass(const jboe::Object& classList, const std::deque<std::string>& driverClasses) {
    const std::size_t count = classList.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = classList.at(i).asStringRef();
        if (std::find(driverClasses.begin(), driverClasses.end(), name) != driverClasses.end()) return name;
    }
    return {};
}

} // namespace

void DDSClientManager::discoverCards(const PathList& hostList, const PathList& slotTexts,
                                     PathList& unreachedHosts, PathList& unreachedSlotTexts) {
    if (!resetDone_) resetNodes(addresses);

    std::vector<FoundCard> found;
    const auto handBack = [&](const std::string& host, const std::string& slotText) {
        unreachedHosts.push_back(host);
        unreachedSlotTexts.push_back(slotText);
    };
    for (std::size_t h = 0; h < hostList.size(); ++h) {
        const std::string& host = hostList[h];
        const std::string slotText = h < slotTexts.size() ? slotTexts[h] : std::string();
        if (slotText.empty()) {
            ObjectList listing;
            try {
                getAddress(collapsed(host + "/card"), listing);
            } catch (...) {
                if (unwindingCancelledThread()) throw;
                handBack(host, slotText);
                continue;
            }
            std::vector<std::string> names = listedCards(listing);
            if (names.empty()) {
                handBack(host, slotText);
                continue;
            }
            sortCardNames(names);
            for (const std::string& name : names) {
                found.push_back({collapsed(host + "/card/" + name), cardPathOf(host, name), {}});
                objectCards.emplace(cardPathOf(host, name), name);
            }
            continue;
        }
        for (const std::string& name : splitAtChar(slotText, ',')) {
            if (name.empty()) continue;
            const std::string cardPath = cardPathOf(host, name);
            ObjectList card;
            bool read = true;
            try {
                getAddress(cardPath, card);
            } catch (...) {
                if (unwindingCancelledThread()) throw;
                read = false;
            }
            if (!read || card.empty()) {
                handBack(host, slotText);
                break;
            }
            found.push_back({cardPath, cardPath, name});
            objectCards.emplace(cardPath, name);
        }
    }
    if (found.empty()) return;

    PathList groupPaths;
    for (const FoundCard& card : found)
        groupPaths.push_back(card.groupPath);
    ObjectList classLists;
    getGroupKey(registerAddressGroup(groupPaths), "", classLists);
    const std::deque<std::string> driverClasses =
        core != nullptr ? core->GetDriverClassNames() : std::deque<std::string>{};

    for (std::size_t i = 0; i < found.size() && i < classLists.size(); ++i) {
        const std::string accepted = acceptedClass(classLists[i], driverClasses);
        if (!accepted.empty()) {
            cardPaths.push_back(found[i].cardPath);
            cardClasses.emplace(found[i].cardPath, accepted);
        } else if (!found[i].slotName.empty()) {
            raiseLinkError(kNotSupportedModel, found[i].slotName, errorTexts());
        }
    }
}
