// Tarlo access shared by every device link: the older cards of a session are nodes of one shared
// TarloClient. Before the session's client is built, the modules of each host are identified with
// temporary clients on the same handle.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "link/device/ClientManager.h"
#include "link/device/DeviceLinkCore.h"
#include "link/device/LinkErrors.h"
#include "link/device/PathHelpers.h"
#include "link/errors/ErrorCode.h"
#include "link/errors/InternalException.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/tarlo/TarloBudget.h"
#include "link/tarlo/TarloClient.h"
#include "link/tarlo/TarloMessage.h"

namespace {

constexpr ErrorCode kInternal = E_ZELTOSWITCH_INTERNAL;
constexpr ErrorCode kNoModules = E_ZELTOSWITCH_NO_MODULES_INITIALIZED;
constexpr ErrorCode kNoModuleAtSlot = E_ZELTOSWITCH_SPECIFIED_MODULE_DOES_NOT_EXIST_AT_SPECIFIED_SLOT;
constexpr std::uint32_t kIdentify = 0x7FFF0003;
constexpr std::uint32_t kIdentifyReply = ~kIdentify;
constexpr int kProbedSlots = 255;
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

// The identify reply of one node: its item count, or the code of a read that failed.
int readIdentify(TarloClient* client, int node, std::int32_t& status, std::int32_t& classId) {
    return tarloReceiveReply(client, &node, kIdentifyReply, "%4 %4", &status, &classId);
}

bool wellFormed(int items) {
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
    if (ms <= 0) ms = kTarloDefaultTimeoutMs;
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
    return tarloBudgetMs(tarloClient->budget);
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
    // How the host that gave no card and stands first in the resource name failed, and where it stands.
    std::optional<ErrorCode> noCard;
    std::size_t noCardAt = 0;
    const auto placeOf = [&](const std::string& host) {
        return static_cast<std::size_t>(std::find(tarloHosts.begin(), tarloHosts.end(), host) -
                                        tarloHosts.begin());
    };
    for (const auto& [host, slotText] : slotTextsByHost) {
        PathList slots;
        if (simulate) {
            slots = splitAtChar(slotText, ',');
        } else {
            // A host that gives no card fails the open, but only once every other host was asked,
            // so that the failure names each host that gave none, with its cause.
            try {
                slots = identifiedTarloSlots(host, slotText, classNames);
            } catch (const InternalException& e) {
                // Another failure ends the open at once, but a host that gave no card before it
                // still answers for the open.
                if (e.code != kNoModules && e.code != kNoModuleAtSlot) {
                    if (noCard) unreachedHosts.raise(*noCard, errorTexts());
                    throw;
                }
                if (!noCard || placeOf(host) < noCardAt) {
                    noCard = e.code;
                    noCardAt = placeOf(host);
                }
                continue;
            }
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

    if (noCard) unreachedHosts.raise(*noCard, errorTexts());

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

// The slots of a host that hold a card of the driver: all of them for an empty slot text, else the
// ones it names, each checked.
PathList ClientManager::identifiedTarloSlots(const std::string& host, const std::string& slotText,
                                             const PathList& classNames) {
    if (slotText.empty()) return findTarloSlots(host, classNames);
    PathList slots = splitAtChar(slotText, ',');
    identifyTarloModules(host, slots, classNames);
    return slots;
}

// A temporary client on the session's handle, one node per address: it connects, shares one
// connection per host and does not skip replies.
ClientManager::IdentifyClient ClientManager::createIdentifyClient(const PathList& nodeAddresses) {
    closeTarloClient();
    TarloNodeList input;
    TarloNodeList ok;
    TarloNodeList failed;
    for (const std::string& address : nodeAddresses)
        tarloNewNode(&input, address.c_str());
    const int nodeCount = static_cast<int>(input.size());
    if (tarloClientCreate(&tarloClient, 0, &input, &ok, &failed) < 0)
        raiseLinkError(kInternal, "Tarlo Client init failed", errorTexts());
    tarloClient->budget = tarloBudgetOfMs(identifyTimeoutMs);
    // A connection that failed was dropped with its nodes.
    return {nodeCount, !tarloClient->connections.empty()};
}

// A host whose try here ends without a card: one that answered its first node has said what it
// holds; one that did not is named with the failure of that read when the try reached it, and
// keeps the cause of its first try when it did not.
void ClientManager::endTarloTry(const std::string& host, bool reached, int firstReply) {
    if (wellFormed(firstReply)) {
        unreachedHosts.answered(host);
        return;
    }
    if (reached && firstReply < 0)
        unreachedHosts.noteSilence(host, causeOfTarloFailure(firstReply, errorTexts()));
}

void ClientManager::identifyTarloModules(const std::string& host, const PathList& slotTexts,
                                         const PathList& classNames) {
    if (slotTexts.empty()) unreachedHosts.raiseNoModules(errorTexts());
    PathList nodes;
    for (const std::string& slot : slotTexts)
        nodes.push_back(nodeAddress(host, slot));
    const bool reached = createIdentifyClient(nodes).reachedHost;

    const std::vector<std::int32_t> ids = classIdsOf(classNames);
    const int nodeCount = static_cast<int>(slotTexts.size());
    sendIdentifyToAll(tarloClient, nodeCount);
    for (int n = 0; n < nodeCount; ++n) {
        std::int32_t status = 0;
        std::int32_t classId = 0;
        const int items = readIdentify(tarloClient, n, status, classId);
        if (wellFormed(items) && status >= 0 && accepted(ids, classId)) continue;
        // A host that answered, over Tarlo or before, lacks the slot: nothing more is said of it.
        // One that answered nothing at all (no reply to its first node, and a failure that never
        // met it before) is named with the cause, as an open without slots names it.
        if (n == 0) endTarloTry(host, reached, items);
        if (n != 0 || !unreachedHosts.answeredNothing(host)) unreachedHosts.answered(host);
        unreachedHosts.raiseFor(kNoModuleAtSlot, host, errorTexts());
    }
    closeTarloClient();
    unreachedHosts.answered(host);
}

PathList ClientManager::findTarloSlots(const std::string& host, const PathList& classNames) {
    PathList nodes;
    for (int slot = 0; slot < kProbedSlots; ++slot)
        nodes.push_back(nodeAddress(host, std::to_string(slot)));
    const auto [nodeCount, reached] = createIdentifyClient(nodes);

    sendIdentifyToAll(tarloClient, nodeCount);
    const std::vector<std::int32_t> ids = classIdsOf(classNames);
    PathList found;
    int firstReply = 0;
    for (int n = 0; n < nodeCount; ++n) {
        std::int32_t status = 0;
        std::int32_t classId = -1;
        const int items = readIdentify(tarloClient, n, status, classId);
        if (n == 0) firstReply = items;
        // The first slot that fails or answers the end mark ends the probe; later slots are not
        // looked at.
        if (!wellFormed(items) || status < 0 || classId == kEndOfProbe) break;
        if (accepted(ids, classId)) found.push_back(std::to_string(n));
    }
    closeTarloClient();
    if (found.empty()) {
        endTarloTry(host, reached, firstReply);
        unreachedHosts.raiseNoModules(errorTexts());
    }
    unreachedHosts.answered(host);
    return found;
}
