#include "switch/model/ImpSwitchState.h"

#include <cctype>

#include "link/errors/CommonErrorCodes.h"
#include "switch/model/ModelError.h"

namespace {

constexpr ErrorCode kUnknownChannelName = commonCode::kUnknownChannelName;

bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

ImpSwitchState::~ImpSwitchState() {
    // The routing graph goes first: the tables below only describe it.
    topology.reset();
}

std::string normalizeChannelName(const std::string& name, const std::string& prefix) {
    std::size_t first = 0;
    while (first < name.size() && isBlank(name[first]))
        ++first;
    if (first == name.size()) return {};
    std::size_t last = name.size();
    while (isBlank(name[last - 1]))
        --last;
    std::string kept = name.substr(first, last - first);
    return kept.find('!') == std::string::npos ? prefix + kept : kept;
}

path::AbstractChannel* ImpSwitchState::FindChannel(const std::string& name) const {
    if (!topology) return nullptr;
    // A qualified name without surrounding blanks, as programs pass them in their loops, is looked
    // up as it stands, without building a normalized copy first.
    const bool asItStands = !name.empty() && !isBlank(name.front()) && !isBlank(name.back()) &&
                            name.find('!') != std::string::npos;
    const std::string normalized =
        asItStands ? std::string() : normalizeChannelName(name, singleModulePrefix);
    const std::string& n = asItStands ? name : normalized;
    // A definition can make a channel of empty name ("_com_"); a blank name still names nothing.
    if (n.empty()) return nullptr;
    if (auto meta = topology->metaChannels.find(n); meta != topology->metaChannels.end())
        return meta->second.get();
    if (auto base = topology->baseChannels.find(n); base != topology->baseChannels.end())
        return base->second.get();
    return nullptr;
}

std::vector<path::AbstractChannel*> ImpSwitchState::SplitChannelList(const std::string& list) const {
    std::vector<path::AbstractChannel*> channels;
    std::size_t pos = 0;
    while (pos < list.size()) {
        const std::size_t comma = list.find(',', pos);
        const std::size_t end = comma == std::string::npos ? list.size() : comma;
        path::AbstractChannel* channel = FindChannel(list.substr(pos, end - pos));
        if (!channel) throw modelError(kUnknownChannelName);
        channels.push_back(channel);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return channels;
}

ModelTargets ImpSwitchState::modelTargets() {
    return {topology->baseChannels,
            topology->baseConnections,
            topology->metaChannels,
            topology->metaConnections,
            images,
            parallelIOs,
            verifyOutput,
            attenuators,
            channelDefinitions};
}
