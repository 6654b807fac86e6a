// The DDS device link's set-up, reset and address groups.
#include "dds/DDSClientManager.h"

#include <algorithm>

#include "dds/DDSConfigurationTopic.h"
#include "dds/DDSParticipant.h"
#include "dds/DDSTimings.h"
#include "link/device/LinkErrors.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/http/TransferExceptions.h"

namespace {

constexpr ErrorCode kInternal = E_ZELTOSWITCH_INTERNAL;

} // namespace

// ownNodeId_ is declared before participant_, so it copies the interface text before the move
// takes it away.
DDSClientManager::DDSClientManager(DeviceLinkCore* linkCore, std::string networkInterface,
                                   std::int32_t domainId, std::int32_t debugLevel)
    : ownNodeId_(networkInterface),
      participant_(std::make_unique<DDSParticipant>(domainId, std::move(networkInterface), debugLevel)) {
    core = linkCore;
    // The topic is built on this handle, so a handle of zero or less has to stop the set-up first.
    if (participant_->participant() <= 0) {
        participant_.reset();
        raiseLinkError(kInternal, "DDS failed to initialize", errorTexts());
    }
    topic_ = std::make_unique<DDSConfigurationTopic>(participant_->participant());
    // A setting of 12500 ms becomes 12 s and 500,000,000 ns. It is read once, so later changes to
    // the setting do not reach this link.
    const int timeoutMs = DDSTimings::requestTimeoutMs.load();
    requestTimeoutSeconds = timeoutMs / 1000;
    requestTimeoutNanoseconds = static_cast<std::uint32_t>(timeoutMs % 1000) * 1'000'000u;
}

DDSClientManager::~DDSClientManager() = default;

// Group indexes handed out earlier are void afterwards, as numbering starts at 0 again.
void DDSClientManager::reset() {
    forgetCards();
    groups_.clear();
}

// The paths "n1/card/a/", "n1/card/b/" and "n2/card/a/" give the nodes n1 and n2 but keep all
// three base paths. The result is the group's position in groups_.
std::int32_t DDSClientManager::registerAddressGroup(const PathList& basePaths) {
    DDSAddressGroup added;
    for (const std::string& path : basePaths) {
        const auto slash = path.find('/');
        // A path without a slash names no node, yet it stays among the base paths.
        if (slash == std::string::npos) continue;
        std::string node = path.substr(0, slash);
        if (std::find(added.nodeNames.begin(), added.nodeNames.end(), node) == added.nodeNames.end())
            added.nodeNames.push_back(std::move(node));
    }
    added.basePaths = basePaths;
    groups_.push_back(std::move(added));
    return static_cast<std::int32_t>(groups_.size() - 1);
}

const DDSAddressGroup& DDSClientManager::group(std::int32_t index) const {
    // The sign is tested before the cast to an unsigned type, and the rejected index travels in
    // the exception.
    if (index < 0 || static_cast<std::size_t>(index) >= groups_.size())
        throw jboe::BadTransfer("invalid address group", index);
    return groups_[static_cast<std::size_t>(index)];
}

PathList DDSClientManager::getAddressGroup(std::int32_t index) {
    return group(index).basePaths;
}

DDSAddressGroup groupWithKey(const DDSAddressGroup& group, const std::string& key) {
    DDSAddressGroup out{group.nodeNames, {}};
    for (const std::string& base : group.basePaths)
        out.basePaths.push_back(base + key);
    return out;
}

// Bases A/ and B/ with keys x and y give A/x, A/y, B/x, B/y. A path's position is base index times
// key count plus key index, so B/x is at 2. No keys give no paths.
DDSAddressGroup groupWithKeys(const DDSAddressGroup& group, const PathList& keys) {
    DDSAddressGroup out{group.nodeNames, {}};
    for (const std::string& base : group.basePaths)
        for (const std::string& key : keys)
            out.basePaths.push_back(base + key);
    return out;
}

std::unique_ptr<ClientManager> createDDSClientManager(DeviceLinkCore* core,
                                                      const std::string& networkInterface,
                                                      std::int32_t domainId, std::int32_t debugLevel) {
    return std::make_unique<DDSClientManager>(core, networkInterface, domainId, debugLevel);
}
