// Tarlo access shared by every device link: the older cards of a session are nodes of one shared
// TarloClient. Before the session's client is built, the modules of each host are identified with
// temporary clients on the same handle.
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "link/device/ClientManager.h"
#include "link/device/DeviceLinkCore.h"
#include "link/device/LinkErrors.h"
#include "link/device/PathHelpers.h"
#include "link/errors/ErrorCode.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/tarlo/TarloClient.h"
#include "link/tarlo/TarloMessage.h"

namespace {

constexpr ErrorCode kInternal = E_ZELTOSWITCH_INTERNAL;
constexpr ErrorCode kNoModuleAtSlot = E_ZELTOSWITCH_SPECIFIED_MODULE_DOES_NOT_EXIST_AT_SPECIFIED_SLOT;
constexpr std::uint32_t kIdentify = 0x7FFF0003;
constexpr std::uint32_t kIdentifyReply = ~kIdentify;
constexpr int kProbedSlots = 255;
constexpr std::int64_t kDefaultTimeoutMs = 25000;
constexpr std::int32_t kEndOfProbe = -2;

std::string nodeAddress(const std::string& host, const std::string& slotText) {
    return host + " 7117 " + slotText;
}

std::string cardPathOf(const std::string& host, const std::string& slotText) {
    std::string path = host + "/" + slotText + "/";
    collapseDoubleSlashes(path);
    return path;
}

// The class names that are decimal integers (an optional sign allowed) are the accepted class ids.
std::vector<std::int32_t> classIdsOf(const PathList& classNames) {
    std::vector<std::int32_t> ids;
    for (const std::string& name : classNames) {
        const char* first = name.data();
        const char* last = name.data() + name.size();
        if (first != last && *first == '+') ++first;
        std::int32_t id = 0;
        const auto [end, ec] = std::from_chars(first, last, id);
        if (ec == std::errc() && end == last) ids.push_back(id);
    }
    return ids;
}

bool accepted(const std::vector<std::int32_t>& ids, std::int32_t classId) {
    for (std::int32_t id : ids)
        if (id == classId) return true;
    return false;
}

// Identify sent to every node first, so that all requests leave together before any reply is read.
void sendIdentifyToAll(TarloClient* client, int nodeCount) {
    for (int node = 0; node < nodeCount; ++node)
        tarloSendCommand(client, node, kIdentify, "");
}

// The identify reply of one node: false when the read failed or the reply was malformed.
bool readIdentify(TarloClient* client, int node, std::int32_t& status, std::int32_t& classId) {
    const int items = tarloReceiveReply(client, &node, kIdentifyReply, "%4 %4", &status, &classId);
    return items == 0 || items == 2;
}

} // namespace

TarloClient* ClientManager::getTarloClient() {
    return tarloClient;
}

void ClientManager::closeTarloClient() {
    if (tarloClient == nullptr) return;
    tarloClientClose(tarloClient);
    tarloClient = nullptr;
}

void ClientManager::setTarloTimeoutMs(std::int32_t ms) {
    setTarloTimeout(ms);
}

void ClientManager::setTarloTimeout(std::int64_t ms) {
    if (tarloClient == nullptr) return;
    if (ms <= 0) ms = kDefaultTimeoutMs;
    const std::int64_t seconds = ms / 1000;
    const std::int64_t nanoseconds = millisecondRemainder(ms, seconds) * 1000000;
    // Seconds beyond the 32-bit budget would wrap to a wrong (possibly negative) time-out.
    if (seconds > std::numeric_limits<std::int32_t>::max() || nanoseconds < 0)
        raiseLinkError(kInternal, "Failed to set Tarlo timeout", errorTexts());
    tarloClient->budget.seconds = static_cast<std::int32_t>(seconds);
    tarloClient->budget.nanoseconds = static_cast<std::int32_t>(nanoseconds);
}

std::int64_t ClientManager::getTarloTimeout() {
    if (tarloClient == nullptr) return 0;
    return std::int64_t{tarloClient->budget.seconds} * 1000 + tarloClient->budget.nanoseconds / 1000000;
}

std::int32_t ClientManager::getTarloTimeoutMs() {
    return static_cast<std::int32_t>(getTarloTimeout());
}

void ClientManager::initTarloClient(const PathList& tarloHosts, const PathList& tarloSlotTexts) {
    if (tarloHosts.empty() && !simulate) return;

    // Hosts are served in the order of their texts. A host named twice keeps every slot text it
    // was given, so that no requested card is lost.
    std::map<std::string, std::string> slotTextsByHost;
    const auto addHostSlots = [&](const std::string& host, const std::string& slotText) {
        auto [entry, inserted] = slotTextsByHost.emplace(host, slotText);
        if (!inserted && !slotText.empty()) entry->second += (entry->second.empty() ? "" : ",") + slotText;
    };
    if (simulate) {
        if (core != nullptr) {
            const auto& slotLists = core->deviceLinkSlotLists();
            for (std::size_t i = 0; i < slotLists.size(); ++i)
                addHostSlots(std::string(kSimulatedHost) + std::to_string(i), slotLists[i]);
        }
    } else {
        for (std::size_t i = 0; i < tarloHosts.size() && i < tarloSlotTexts.size(); ++i)
            addHostSlots(tarloHosts[i], tarloSlotTexts[i]);
    }
    const PathList classNames = core != nullptr ? core->GetDriverClassNames() : PathList{};

    TarloNodeList input;
    bool everyNodeListed = true;
    const auto addNode = [&](const std::string& address) {
        everyNodeListed = tarloNewNode(&input, address.c_str()) != nullptr && everyNodeListed;
    };
    std::int32_t node = 0;
    for (const auto& [host, slotText] : slotTextsByHost) {
        PathList slots;
        if (simulate) {
            slots = splitAtChar(slotText, ',');
        } else if (slotText.empty()) {
            slots = findTarloSlots(host, classNames);
        } else {
            slots = splitAtChar(slotText, ',');
            identifyTarloModules(host, slots, classNames);
        }
        for (const std::string& slot : slots) {
            const std::string path = cardPathOf(host, slot);
            addNode(nodeAddress(host, slot));
            tarloCards[path] = slot;
            tarloNodes[path] = node++;
            cardPaths.push_back(path);
        }
        addNode(nodeAddress(host, "0"));
        for (const std::string& slot : slots)
            hostNodes[cardPathOf(host, slot)] = node;
        ++node;
    }

    closeTarloClient();
    TarloNodeList ok;
    TarloNodeList failed;
    const int flags = simulate ? TARLO_FLAG_NO_CONNECT | TARLO_FLAG_SIMULATED | TARLO_FLAG_SKIP_UNMATCHED
                               : TARLO_FLAG_SKIP_UNMATCHED;
    if (tarloClientCreate(&tarloClient, flags, &input, &ok, &failed) < 0)
        raiseLinkError(kInternal, "Tarlo client init failed", errorTexts());
    // A node left out (an address too long for a record) would shift every later node index, so
    // it fails the set-up like a node that could not be created.
    if (!failed.empty() || !everyNodeListed)
        raiseLinkError(kInternal, "Guaranteed-right list of OK nodes was wrong", errorTexts());
}

void ClientManager::identifyTarloModules(const std::string& host, const PathList& slotTexts,
                                         const PathList& classNames) {
    if (slotTexts.empty()) unreachedHosts.raiseNoModules(errorTexts());
    closeTarloClient();
    TarloNodeList input;
    TarloNodeList ok;
    TarloNodeList failed;
    for (const std::string& slot : slotTexts)
        tarloNewNode(&input, nodeAddress(host, slot).c_str());
    if (tarloClientCreate(&tarloClient, 0, &input, &ok, &failed) < 0)
        raiseLinkError(kInternal, "Tarlo Client init failed", errorTexts());

    const std::vector<std::int32_t> ids = classIdsOf(classNames);
    const int nodeCount = static_cast<int>(slotTexts.size());
    sendIdentifyToAll(tarloClient, nodeCount);
    for (int n = 0; n < nodeCount; ++n) {
        std::int32_t status = 0;
        std::int32_t classId = 0;
        const bool replied = readIdentify(tarloClient, n, status, classId);
        if (replied && status >= 0 && accepted(ids, classId)) continue;
        // A host that answered, over Tarlo or before, lacks the slot. One that answered nothing at
        // all (no reply to its first node, and a failure that never met it before) is named with the
        // cause, as an open without slots names it.
        if (!replied && n == 0) unreachedHosts.raiseFor(kNoModuleAtSlot, host, errorTexts());
        raiseLinkError(kNoModuleAtSlot, {}, errorTexts());
    }
    closeTarloClient();
}

PathList ClientManager::findTarloSlots(const std::string& host, const PathList& classNames) {
    closeTarloClient();
    TarloNodeList input;
    TarloNodeList ok;
    TarloNodeList failed;
    for (int slot = 0; slot < kProbedSlots; ++slot)
        tarloNewNode(&input, nodeAddress(host, std::to_string(slot)).c_str());
    const int nodeCount = static_cast<int>(input.size());
    if (tarloClientCreate(&tarloClient, 0, &input, &ok, &failed) < 0)
        raiseLinkError(kInternal, "Tarlo Client init failed", errorTexts());

    sendIdentifyToAll(tarloClient, nodeCount);
    const std::vector<std::int32_t> ids = classIdsOf(classNames);
    PathList found;
    for (int n = 0; n < nodeCount; ++n) {
        std::int32_t status = 0;
        std::int32_t classId = -1;
        // The first slot that fails or answers the end mark ends the probe; later slots are not
        // looked at.
        if (!readIdentify(tarloClient, n, status, classId) || status < 0 || classId == kEndOfProbe) break;
        if (accepted(ids, classId)) found.push_back(std::to_string(n));
    }
    closeTarloClient();
    if (found.empty()) unreachedHosts.raiseNoModules(errorTexts());
    return found;
}
