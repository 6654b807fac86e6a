#pragma once
// The class-compliant path interface.
#include <cstdint>
#include <string>

class LibSwitchPath {
public:
    virtual ~LibSwitchPath() = default;

    // A path capability value (ZeltoSwitchPathCapabilityEnum).
    virtual std::int32_t CanConnect(const std::string& channel1, const std::string& channel2) = 0;
    virtual std::int32_t Connect(const std::string& channel1, const std::string& channel2) = 0;
    virtual std::int32_t Disconnect(const std::string& channel1, const std::string& channel2) = 0;
    virtual std::int32_t DisconnectAll() = 0;
    // The stored path as text, leg by leg from its first channel to its last ("A->X,X->B").
    virtual std::string GetPath(const std::string& channel1, const std::string& channel2) = 0;
    virtual std::int32_t SetPath(const std::string& pathString) = 0;
    virtual std::int32_t WaitForDebounce(std::int32_t maxTimeMilliSeconds) = 0;
    virtual std::int32_t get_IsDebounced(bool& val) = 0;
};
