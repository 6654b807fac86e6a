// Feeds arbitrary scan lists to the scan-list parser over a few channels, one of them a
// configuration channel. Every refusal must be an InternalException; every accepted list must hold
// only whole items: paths of two or more channels, releases of two, runs of empty steps without items.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"
#include "switch/routing/BaseChannel.h"
#include "switch/scan/ScanListParser.h"

namespace {

struct Channels {
    Channels() {
        for (const char* name : {"A", "B", "C", "1!D"}) {
            auto channel = std::make_unique<path::BaseChannel>(name);
            channel->available = std::string(name) != "C";
            byName[name] = std::move(channel);
        }
    }
    path::AbstractChannel* find(const std::string& name) const {
        const auto it = byName.find(name);
        return it == byName.end() ? nullptr : it->second.get();
    }
    std::map<std::string, std::unique_ptr<path::BaseChannel>> byName;
};

bool whole(const ScanEntry& e) {
    if (e.emptyCount >= 0) return e.paths.empty() && e.disconnects.empty() && !e.disconnectAll;
    if (e.emptyCount != -1) return false;
    for (const auto& p : e.paths)
        if (p.size() < 2) return false;
    for (const auto& [a, b] : e.disconnects)
        if (!a || !b) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Channels channels;
    static const ErrorManager errors;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        for (const ScanEntry& entry : parseScanList(
                 text, [](const std::string& name) { return channels.find(name); }, errors))
            if (!whole(entry)) __builtin_trap();
    } catch (const InternalException&) {
    }
    return 0;
}
