#pragma once
// The DriverSetup keys only the switch driver understands. Keys and values arrive lower-cased and
// without white space, as the option parser leaves them.
#include <cstdint>
#include <map>
#include <string>

class ErrorManager;

struct SwitchSetupTargets {
    bool& relayLevelMode;
    bool& disableInUseCheck;
    std::map<std::int32_t, std::string>& overrideDcfFiles;
};

// Raises 0x8004704B (the key as insert) for a key the switch does not know, and 0x8004704C for a
// value its key refuses.
void parseSwitchDriverSetupOption(const ErrorManager& errors, SwitchSetupTargets targets,
                                  const std::string& key, const std::string& value);

// "(" slot "=" file { "," slot "=" file } ")": each file replaces the module definition of its slot.
// A malformed value raises 0x8004704C with the whole value as insert; the items before the fault
// stay stored.
void parseOverrideDcf(const ErrorManager& errors, std::map<std::int32_t, std::string>& overrideDcfFiles,
                      const std::string& value);
