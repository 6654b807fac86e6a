#pragma once
// Inside the platform layer: the key tree of one registry hive and its JSON form.
#include "platform/ComTypes.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RegistryValue {
    std::string name; // as first written
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct RegistryNode {
    std::string name; // as first written
    // Both keyed by the lower-cased name, so look-ups ignore case and enumerations are ordered.
    std::map<std::string, std::unique_ptr<RegistryNode>> keys;
    std::map<std::string, RegistryValue> values;

    RegistryNode* child(std::string_view name) const;
    RegistryNode& childOrNew(std::string_view name, bool& created);
    RegistryNode* find(const std::vector<std::string>& path) const;
};

std::string registryFold(std::string_view name);

// The hive as JSON text, and back; nullopt for text that is not a hive.
std::string registryToJson(const RegistryNode& root);
std::optional<RegistryNode> registryFromJson(const std::string& text);
