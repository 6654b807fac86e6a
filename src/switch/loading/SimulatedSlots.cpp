/*
 * Finds the model text for a simulated slot, first by exact key and then by the number a key
 * starts with.
 */
#include "switch/loading/SimulatedSlots.h"

#include <cctype>
#include <optional>

namespace {

// The number the key starts with, as the slot list parser read it.
std::optional<std::int64_t> keyNumber(const std::string& key) {
    std::int64_t n = 0;
    std::size_t i = 0;
    // Stopping after nine digits keeps n below 1000000000; "0103" gives 103, and a key without a
    // leading digit gives no number.
    for (; i < key.size() && i < 9 && std::isdigit(static_cast<unsigned char>(key[i])); ++i)
        n = n * 10 + (key[i] - '0');
    if (i == 0) return std::nullopt;
    return n;
}

} // namespace

const std::string* simulatedSlotModel(const std::map<std::string, std::string>& slotMap, std::int32_t slot) {
    if (const auto exact = slotMap.find(std::to_string(slot)); exact != slotMap.end()) return &exact->second;
    for (const auto& [key, model] : slotMap)
        if (const std::optional<std::int64_t> n = keyNumber(key); n && *n == slot) return &model;
    return nullptr;
}
