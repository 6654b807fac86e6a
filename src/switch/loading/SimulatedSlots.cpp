#include "switch/loading/SimulatedSlots.h"

#include <cctype>
#include <optional>
#include <set>

namespace {

constexpr std::int64_t kSlotsPerMainframe = 100;

// The number the key starts with, as the slot list parser read it.
std::optional<std::int64_t> keyNumber(const std::string& key) {
    std::int64_t n = 0;
    std::size_t i = 0;
    for (; i < key.size() && i < 9 && std::isdigit(static_cast<unsigned char>(key[i])); ++i)
        n = n * 10 + (key[i] - '0');
    if (i == 0) return std::nullopt;
    return n;
}

} // namespace

const std::string* simulatedSlotModel(const std::map<std::string, std::string>& slotMap,
                                      const std::deque<std::string>& slotLists, std::int32_t slot) {
    if (const auto exact = slotMap.find(std::to_string(slot)); exact != slotMap.end()) return &exact->second;
    std::set<std::int64_t> mainframes;
    for (const auto& [key, model] : slotMap) {
        const std::optional<std::int64_t> n = keyNumber(key);
        if (n && *n == slot) return &model;
        if (n) mainframes.insert(*n / kSlotsPerMainframe);
    }
    // Lists of mainframes without any keyed entry would shift the positions: no guess then.
    if (mainframes.size() != slotLists.size()) return nullptr;
    for (const auto& [key, model] : slotMap) {
        const std::optional<std::int64_t> n = keyNumber(key);
        if (!n) continue;
        const auto position = static_cast<std::int64_t>(
            std::distance(mainframes.begin(), mainframes.find(*n / kSlotsPerMainframe)));
        if (position * kSlotsPerMainframe + *n % kSlotsPerMainframe == slot) return &model;
    }
    return nullptr;
}
