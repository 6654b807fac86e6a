// What Initialize asks the devices right after connecting them: where each card's platform object
// lives, how many devices have DDS enabled and how many cards lack the DDS stream switch. A 404 is
// the answer that the object does not exist.
#include <algorithm>

#include "core/session/ImpZeltoInherent.h"
#include "link/device/ClientManager.h"
#include "link/http/TransferExceptions.h"
#include "platform/ThreadCancellation.h"

namespace {

bool isNotFound(const jboe::BadTransfer& e) {
    return e.codes().count(404) != 0;
}

bool contains(const PathList& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

void ImpZeltoInherent::DiscoverPlatformPaths() {
    PathList paths;
    for (const std::string& card : clientManager->cardPaths) {
        if (clientManager->objectCards.count(card) == 0) continue;
        try {
            const std::string path = GetPlatformPath(card);
            if (!path.empty() && !contains(paths, path)) paths.push_back(path);
        } catch (...) {
            if (unwindingCancelledThread()) throw;
            // A card that cannot tell is simply left out of the group.
        }
    }
    platformGroup = clientManager->registerAddressGroup(paths);
}

std::string ImpZeltoInherent::GetPlatformPath(const std::string& cardPath) {
    const std::size_t cardAt = cardPath.find("card/");
    const std::string base = (cardAt == std::string::npos ? cardPath : cardPath.substr(0, cardAt)) + "card/";
    const std::string instance = cardPath.find("inst0") != std::string::npos ? "inst0" : "slot0_1";

    ObjectList listing;
    clientManager->getAddress(base, listing);
    for (const jboe::Object& value : listing) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            const std::string& child = value.at(i).asStringRef();
            if (child.size() > 1 && child.back() == '/') {
                const std::string candidate = base + child + "platform/";
                try {
                    ObjectList probe;
                    clientManager->getAddress(candidate, probe);
                    return candidate;
                } catch (...) {
                    if (unwindingCancelledThread()) throw;
                    // Not this child; the next one may have it.
                }
            } else if (child.find("_platform") != std::string::npos) {
                return base + instance + "/platform/";
            }
        }
    }
    return base;
}

std::int32_t ImpZeltoInherent::CountDdsEnabledDevices() {
    std::int32_t count = 0;
    for (const std::string& address : clientManager->addresses) {
        if (contains(clientManager->hosts, address)) continue;
        jboe::Object enabled;
        try {
            clientManager->getValue(address + "/dds/enabled", enabled);
        } catch (const jboe::BadTransfer& e) {
            if (isNotFound(e)) continue;
            throw;
        }
        if (enabled.asBool()) ++count;
    }
    return count;
}

std::int32_t ImpZeltoInherent::CountDevicesWithoutDdsStream() {
    std::int32_t count = 0;
    for (const std::string& card : clientManager->cardPaths) {
        try {
            jboe::Object value;
            clientManager->getValue(card + "common/stream/enable_dds", value);
        } catch (const jboe::BadTransfer& e) {
            if (isNotFound(e)) ++count;
        }
    }
    return count;
}
