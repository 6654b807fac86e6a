#pragma once
// The utility capability of any instrument on the session core. The product supplies how its
// devices are reset (DoReset) and which settings a reset with defaults restores (ApplyDefaults).
#include <mutex>

#include "core/capabilities/zeltoInherentCapabilityUtility.h"

class ImpZeltoInherent;

class ImpZeltoInherentCapabilityUtility : public zeltoInherentCapabilityUtility {
public:
    explicit ImpZeltoInherentCapabilityUtility(ImpZeltoInherent* core) : core(core) {}

    std::int32_t Disable() override;
    std::int32_t ErrorQuery(std::int32_t& errorCode, std::string& errorMessage) override;
    std::int32_t LockObject() override;
    std::int32_t Reset() override;
    std::int32_t ResetWithDefaults() override;
    // The generic instrument has no self-test: it reports success and its text.
    std::int32_t SelfTest(std::int32_t& testResult, std::string& testMessage) override;
    std::int32_t UnlockObject() override;

    // Internal: no call line, no guard, no frame; failures reach the caller's frame.
    virtual void DoReset() = 0;
    virtual void ApplyDefaults() {}
    // The next error: the driver's own queue first, then the cards' queues in rotation.
    virtual void ErrorQueryWorker(std::int32_t& errorCode, std::string& errorMessage);

    // Moves the rotation on by one card, wrapping at the end of the card list.
    void NextCardIndex();

    ImpZeltoInherent* core;
    std::mutex queueLock;
    std::int32_t cardIndex = 0;
};
