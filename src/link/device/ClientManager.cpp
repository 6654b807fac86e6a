#include "link/device/ClientManager.h"

#include <algorithm>
#include <chrono>

#include "link/device/DeviceLinkCore.h"
#include "link/device/NetworkHelpers.h"
#include "link/tarlo/TarloClient.h"
#include "platform/ThreadCancellation.h"

ClientManager::ClientManager() = default;

// The session closes the Tarlo client at Close; one still held here (a failed start, a session
// never closed) is closed rather than left with its sockets open.
ClientManager::~ClientManager() {
    if (tarloClient != nullptr) tarloClientClose(tarloClient);
}

std::int32_t ClientManager::createAddressGroupFor(const PathList& cards, const std::string& suffix) {
    PathList group;
    for (const std::string& card : cards) {
        if (tarloCards.count(card) != 0) continue;
        std::string path = card + suffix;
        collapseDoubleSlashes(path);
        group.push_back(std::move(path));
    }
    return registerAddressGroup(group);
}

std::int32_t ClientManager::createAddressGroup(const std::string& suffix) {
    return createAddressGroupFor(cardPaths, suffix);
}

std::string ClientManager::findCardPath(const std::string& path) {
    // A full path begins with its card's base path; matching only there keeps a card of 10.0.0.7
    // from claiming the paths of a card of 110.0.0.7.
    for (const std::string& card : cardPaths)
        if (path.compare(0, card.size(), card) == 0) return card;
    return {};
}

void ClientManager::addAddress(const std::string& address) {
    if (addressIndex(address) == addresses.size()) addresses.push_back(address);
}

// Compared as endpoints: a port written with leading zeros is the port itself, so both spellings
// stand for one mainframe.
std::size_t ClientManager::addressIndex(const std::string& address) const {
    const std::string endpoint = endpointOfAddress(address);
    const auto same = [&](const std::string& known) { return endpointOfAddress(known) == endpoint; };
    return static_cast<std::size_t>(std::find_if(addresses.begin(), addresses.end(), same) -
                                    addresses.begin());
}

void ClientManager::addHost(const std::string& address) {
    // Compared as a host, so that one host given with and without its port is listed once.
    const std::string host = hostOfAddress(address);
    if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
}

void ClientManager::forgetCards() {
    cardPaths.clear();
    objectCards.clear();
    cardClasses.clear();
    cardTable.clear();
    cardsBySlot.clear();
    hostNodes.clear();
    tarloCards.clear();
    tarloNodes.clear();
    addresses.clear();
    hosts.clear();
    unreachedHosts.clear();
}

const ErrorManager* ClientManager::errorTexts() const {
    return core != nullptr ? &core->deviceLinkErrors() : nullptr;
}

// One write after the other, each within an even share of what is left, so that a card that never
// answers spends its own share and no other card's.
std::vector<ClientManager::PathOutcome>
ClientManager::putEachWithin(const PathList& paths, const jboe::Object& value, std::int64_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    std::vector<PathOutcome> outcomes(paths.size());
    const std::int64_t saved = exchangeLimitMs();
    struct Restore {
        ClientManager& link;
        std::int64_t ms;
        ~Restore() { link.setExchangeLimitMs(ms); }
    } restore{*this, saved};
    const Clock::time_point end =
        Clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(timeoutMs, 1));
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        const std::int64_t share =
            std::max<std::int64_t>(left / static_cast<std::int64_t>(paths.size() - i), 1);
        if (saved > 0) setExchangeLimitMs(std::min(share, saved));
        try {
            putValue(paths[i], value);
        } catch (...) {
            if (unwindingCancelledThread()) throw;
            outcomes[i].failure = std::current_exception();
        }
    }
    return outcomes;
}
