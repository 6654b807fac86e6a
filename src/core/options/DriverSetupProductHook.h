#pragma once
// The product's share of the DriverSetup keys: every key the core does not know goes here, and the
// product raises 0x8004704B (the key as insert) for a key it does not know either.
#include <string>

class DriverSetupProductHook {
public:
    virtual void ParseDriverSetupOption(const std::string& key, const std::string& value) = 0;

protected:
    ~DriverSetupProductHook() = default;
};
