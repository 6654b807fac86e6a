#pragma once
// The instrument-specific capability. It refers to, but does not own, the attenuator and parallel
// I/O collections and the self-test and front-panel-open objects of the driver object.
#include "core/capabilities/PropertyBinding.h"
#include "switch/parts/LibSwitchInstrumentSpecific.h"

class ImpZeltoInherent;
class ImpSwitchAttenuators;
class ImpSwitchParallelIOs;
class ImpSwitchSelfTest;
class ImpSwitchFpOpen;

class ImpSwitchInstrumentSpecific : public LibSwitchInstrumentSpecific {
public:
    explicit ImpSwitchInstrumentSpecific(ImpZeltoInherent* core);

    // Opens the method-call log; the call itself is the first line of the new file.
    std::int32_t OpenLogFile(const std::string& fileName, const std::string& accessMode) override;
    std::int32_t CloseLogFile() override;
    std::int32_t get_VerifyRelayState(bool& val) override;
    // Switching verification off also disables the verification port's error outputs.
    std::int32_t put_VerifyRelayState(bool val) override;

    void setParts(ImpSwitchAttenuators* attenuators, ImpSwitchParallelIOs* parallelIOs,
                  ImpSwitchSelfTest* selfTest, ImpSwitchFpOpen* fpOpen);

    PropertyBinding<ImpSwitchInstrumentSpecific, bool> VerifyRelayState;
    ImpZeltoInherent* core;
    ImpSwitchAttenuators* attenuatorCollection = nullptr;
    ImpSwitchParallelIOs* parallelIOCollection = nullptr;
    ImpSwitchSelfTest* selfTest = nullptr;
    ImpSwitchFpOpen* fpOpen = nullptr;
    // Every card's base path, set at start-up.
    std::int32_t baseGroup = -1;
};
