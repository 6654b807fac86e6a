#pragma once
// The instrument session as the COM layer calls it: Initialize, Close and the Initialized property.
#include <cstdint>
#include <string>

class zeltoInherent {
public:
    virtual ~zeltoInherent() = default;
    virtual std::int32_t Close() = 0;
    virtual std::int32_t Initialize(const std::string& resourceName, bool idQuery, bool reset) = 0;
    virtual std::int32_t Initialize(const std::string& resourceName, bool idQuery, bool reset,
                                    const std::string& optionString) = 0;
    virtual std::int32_t get_Initialized(bool& val) = 0;
};
