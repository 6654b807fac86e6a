#include "switch/parts/ImpSwitchInstrumentSpecific.h"

#include "core/frame/MethodFrame.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/RelayController.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchParallelIOs.h"

ImpSwitchInstrumentSpecific::ImpSwitchInstrumentSpecific(ImpZeltoInherent* core)
    : VerifyRelayState{this, &ImpSwitchInstrumentSpecific::get_VerifyRelayState,
                       &ImpSwitchInstrumentSpecific::put_VerifyRelayState},
      core(core) {}

void ImpSwitchInstrumentSpecific::setParts(ImpSwitchAttenuators* attenuators,
                                           ImpSwitchParallelIOs* parallelIOs,
                                           ImpSwitchSelfTest* selfTestObject, ImpSwitchFpOpen* fpOpenObject) {
    attenuatorCollection = attenuators;
    parallelIOCollection = parallelIOs;
    selfTest = selfTestObject;
    fpOpen = fpOpenObject;
}

std::int32_t ImpSwitchInstrumentSpecific::OpenLogFile(const std::string& fileName,
                                                      const std::string& accessMode) {
    // The call is logged only once the file is open, so that it is the new log's first line.
    static constexpr frame::MethodSpec kSpec{"", frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] {
        FunctionLogger& log = core->functionLogger();
        log.openFile(fileName, accessMode);
        frame::writeCallLine(
            log, "ImpSwitchInstrumentSpecific::OpenLogFile",
            {{"fileName", std::string_view(fileName)}, {"accessMode", std::string_view(accessMode)}});
    });
}

std::int32_t ImpSwitchInstrumentSpecific::CloseLogFile() {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::CloseLogFile", frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] { core->functionLogger().closeFile(); });
}

std::int32_t ImpSwitchInstrumentSpecific::get_VerifyRelayState(bool& val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::get_VerifyRelayState",
                                             frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] { val = switchOf(core).relayController->VerifyRelayState; });
}

std::int32_t ImpSwitchInstrumentSpecific::put_VerifyRelayState(bool val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::put_VerifyRelayState",
                                             frame::kConnected | frame::kNotScanning};
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        ImpSwitch& driver = switchOf(core);
        driver.relayController->VerifyRelayState = val;
        if (val) return;
        VerifyOutputSelector& selector = driver.switchState->verifyOutput;
        const auto ports = static_cast<std::int32_t>(driver.switchState->parallelIOs.size());
        if (selector.portIndex < 0 || selector.portIndex >= ports) return;
        parallelIOCollection->items.at(static_cast<std::size_t>(selector.portIndex))
            ->DisableOutputs(selector.errorMask);
        selector.state = 0;
    });
}
