#pragma once
// The path capability (bodies in src/switch/path/); the driver object builds it and sets its
// address group at start-up.
#include <cstdint>
#include <string>

#include <vector>

#include "core/capabilities/PropertyBinding.h"
#include "switch/driver/LibSwitchPath.h"
#include "switch/routing/CoilStateBits.h"

class ImpZeltoInherent;

class ImpSwitchPath : public LibSwitchPath {
public:
    explicit ImpSwitchPath(ImpZeltoInherent* core);

    std::int32_t CanConnect(const std::string& channel1, const std::string& channel2) override;
    std::int32_t Connect(const std::string& channel1, const std::string& channel2) override;
    std::int32_t Disconnect(const std::string& channel1, const std::string& channel2) override;
    std::int32_t DisconnectAll() override;
    std::string GetPath(const std::string& channel1, const std::string& channel2) override;
    std::int32_t SetPath(const std::string& pathString) override;
    std::int32_t WaitForDebounce(std::int32_t maxTimeMilliSeconds) override;
    std::int32_t get_IsDebounced(bool& val) override;
    // Whether the object-protocol module at modulePath has settled; no log line, no guards.
    virtual bool QueryIsDebounced(const std::string& modulePath);

    PropertyBinding<ImpSwitchPath, bool> IsDebounced;
    ImpZeltoInherent* core;
    // "switch/" of every card, set at start-up.
    std::int32_t pathGroup = -1;

private:
    // The working copy of the commanded coil image that every relay move changes. Kept between
    // calls so that copying the image into it reuses its memory instead of allocating anew.
    std::vector<CoilStateBits> working;
};
