#include "switch/model/ImpSwitchState.h"

#include <cctype>
#include <string_view>

#include "link/errors/CommonErrorCodes.h"
#include "switch/model/ModelError.h"

namespace {

constexpr ErrorCode kUnknownChannelName = commonCode::kUnknownChannelName;

bool isBlank(char c) {
    // A printable ASCII character is never a blank in any locale; only the others need asking.
    const auto u = static_cast<unsigned char>(c);
    return (u <= ' ' || u >= 0x7F) && std::isspace(u) != 0;
}

// The name without the blanks around it.
std::string_view trimmed(std::string_view name) {
    std::size_t first = 0;
    while (first < name.size() && isBlank(name[first]))
        ++first;
    std::size_t last = name.size();
    while (last > first && isBlank(name[last - 1]))
        --last;
    return name.substr(first, last - first);
}

} // namespace

ImpSwitchState::~ImpSwitchState() {
    // The routing graph goes first: the tables below only describe it.
    topology.reset();
}

std::string normalizeChannelName(const std::string& name, const std::string& prefix) {
    const std::string_view kept = trimmed(name);
    if (kept.empty()) return {};
    return kept.find('!') == std::string_view::npos ? prefix + std::string(kept) : std::string(kept);
}

path::AbstractChannel* ImpSwitchState::FindChannel(const std::string& name) const {
    if (!topology) return nullptr;
    // A definition can make a channel of empty name ("_com_"); a blank name still names nothing.
    const std::string_view kept = trimmed(name);
    if (kept.empty()) return nullptr;
    return channelIndex_.find(*topology, singleModulePrefix, kept);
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
    channelIndex_.invalidate();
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
