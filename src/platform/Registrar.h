#pragma once
// Stand-in for the COM registrar: registry scripts as data. A script is a tree of keys, each with
// an optional default text, named text values and subkeys. Names and texts may hold "%NAME%"
// replacements. Registering creates every key and writes its texts; a ForceRemove key is first
// deleted with all below it. Unregistering deletes every key with all below it, except NoRemove
// keys, which stay and are only gone through for their subkeys.
#include "platform/HResult.h"
#include "platform/Registry.h"

#include <string>
#include <utility>
#include <vector>

struct RegistryScriptValue {
    std::string name;
    std::string text;
};

struct RegistryScriptKey {
    enum class Removal { Normal, NoRemove, ForceRemove };
    std::string name;
    Removal removal = Removal::Normal;
    const char* defaultText = nullptr; // null: no default value
    std::vector<RegistryScriptValue> values;
    std::vector<RegistryScriptKey> keys;
};

using RegistryScript = std::vector<RegistryScriptKey>;
using RegistryReplacements = std::vector<std::pair<std::string, std::string>>;

// Each stops at the first failure and returns it as an HRESULT of the platform error.
HRESULT registerScript(HKEY root, const RegistryScript& script, const RegistryReplacements& replacements);
HRESULT unregisterScript(HKEY root, const RegistryScript& script, const RegistryReplacements& replacements);

// "%NAME%" replaced by each pair's value; "%%" stands for "%".
std::string replaceScriptText(const std::string& text, const RegistryReplacements& replacements);
