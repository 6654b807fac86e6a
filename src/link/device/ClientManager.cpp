#include "link/device/ClientManager.h"

#include <algorithm>

#include "link/device/DeviceLinkCore.h"
#include "link/device/NetworkHelpers.h"
#include "link/tarlo/TarloClient.h"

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
