#pragma once
// The framework's own interfaces that the driver hands to an instrument I/O object and to the
// error reporter: the instrument-status poll, the running call, and enum command texts.
#include <cstdint>
#include <string>

#include "platform/HResult.h"

namespace framework {

struct CMethodKey;

class IInstrErrorPoller {
public:
    virtual ~IInstrErrorPoller() = default;
    virtual HRESULT PollInstrumentErrors() = 0;
};

class ICallContextProvider {
public:
    virtual ~ICallContextProvider() = default;
    // The innermost call, or null with no call in progress.
    virtual const CMethodKey* GetCallContext() = 0;
};

class IEnumFormatter {
public:
    virtual ~IEnumFormatter() = default;
    virtual HRESULT EnumValueToCommand(const std::string& enumType, std::int32_t value,
                                       std::string& command) = 0;
    virtual HRESULT EnumCommandToValue(const std::string& enumType, const std::string& command,
                                       std::int32_t& value) = 0;
    virtual std::int32_t EnumLongestCommand(const std::string& enumType) = 0;
};

} // namespace framework
