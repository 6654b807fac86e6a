/*
 * Declares the reset, self-test, error-query and locking calls as pure virtual methods, so an
 * implementation must supply every one, even those it refuses.
 */
#pragma once
// The IVI inherent utility group.
#include <cstdint>
#include <string>

class zeltoInherentCapabilityUtility {
public:
    virtual ~zeltoInherentCapabilityUtility() = default;
    virtual std::int32_t Disable() = 0;
    virtual std::int32_t ErrorQuery(std::int32_t& errorCode, std::string& errorMessage) = 0;
    virtual std::int32_t LockObject() = 0;
    virtual std::int32_t Reset() = 0;
    virtual std::int32_t ResetWithDefaults() = 0;
    virtual std::int32_t SelfTest(std::int32_t& testResult, std::string& testMessage) = 0;
    virtual std::int32_t UnlockObject() = 0;
};
