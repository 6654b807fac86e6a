/*
 * Exposes instrument-wide information and settings as properties, and opens and closes the
 * method-call log. Each accessor enters the method frame and fetches its value from the part that
 * owns it: a collection, the switch state, the identity or the relay controller. The constructor
 * wires the properties, but setParts must supply the collections before the attenuator and
 * parallel-port lists can be read. Switching relay verification off is the one setting with a
 * further effect, as it reaches through the switch state to a parallel port.
 */
#include "switch/parts/ImpSwitchInstrumentSpecific.h"

#include "core/frame/MethodFrame.h"
#include "link/log/FunctionLogger.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/ImpSwitchIdentity.h"
#include "switch/driver/RelayController.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchAttenuators.h"
#include "switch/parts/ImpSwitchChannels.h"
#include "switch/parts/ImpSwitchParallelIOs.h"

namespace {

using Self = LibSwitchInstrumentSpecific;

// Uses the same format as the name lists of the collections: K1 and K2 give "K1,K2", and an empty
// vector gives an empty string.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) text += ",";
        text += name;
    }
    return text;
}

} // namespace

// The bindings take pointers to members of the interface class, so a call through them is
// dispatched virtually to the overrides below. A null setter makes a property read-only;
// VerifyRelayState is the one that can be written.
ImpSwitchInstrumentSpecific::ImpSwitchInstrumentSpecific(ImpZeltoInherent* core) : core(core) {
    ListOfAttenuators = {this, &Self::get_ListOfAttenuators, nullptr};
    ListOfChannels = {this, &Self::get_ListOfChannels, nullptr};
    ListOfParallelIOs = {this, &Self::get_ListOfParallelIOs, nullptr};
    ListOfRelays = {this, &Self::get_ListOfRelays, nullptr};
    SerialNumber = {this, &Self::get_SerialNumber, nullptr};
    InstrumentHardwareRevision = {this, &Self::get_InstrumentHardwareRevision, nullptr};
    VerifyRelayState = {this, &Self::get_VerifyRelayState, &Self::put_VerifyRelayState};
}

// Stores the pointers without taking ownership, so the parts must outlive their use here. The
// accessors dereference the two collections without a null test. The channel collection is not
// handed in, because the driver gives access to it.
void ImpSwitchInstrumentSpecific::setParts(ImpSwitchAttenuators* attenuators,
                                           ImpSwitchParallelIOs* parallelIOs,
                                           ImpSwitchSelfTest* selfTestObject, ImpSwitchFpOpen* fpOpenObject) {
    attenuatorCollection = attenuators;
    parallelIOCollection = parallelIOs;
    selfTest = selfTestObject;
    fpOpen = fpOpenObject;
}

std::int32_t ImpSwitchInstrumentSpecific::OpenLogFile(std::string fileName, std::string accessMode) {
    // The call is logged only once the file is open, so that it is the new log's first line.
    static constexpr frame::MethodSpec kSpec{"", frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] {
        FunctionLogger& log = core->functionLogger();
        log.openFile(fileName, accessMode);
        // The empty name in kSpec leaves the call line to be written by hand here. If openFile
        // throws, this step is skipped and no line is written.
        frame::writeCallLine(
            log, "ImpSwitchInstrumentSpecific::OpenLogFile",
            {{"fileName", std::string_view(fileName)}, {"accessMode", std::string_view(accessMode)}});
    });
}

std::int32_t ImpSwitchInstrumentSpecific::CloseLogFile() {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::CloseLogFile", frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] { core->functionLogger().closeFile(); });
}

std::int32_t ImpSwitchInstrumentSpecific::get_ListOfAttenuators(std::string& val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::get_ListOfAttenuators",
                                             frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] { attenuatorCollection->GetNameList(val); });
}

std::int32_t ImpSwitchInstrumentSpecific::get_ListOfChannels(std::string& val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::get_ListOfChannels",
                                             frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] { switchOf(core).channels().GetNameList(val); });
}

std::int32_t ImpSwitchInstrumentSpecific::get_ListOfParallelIOs(std::string& val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::get_ListOfParallelIOs",
                                             frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] { parallelIOCollection->GetNameList(val); });
}

std::int32_t ImpSwitchInstrumentSpecific::get_ListOfRelays(std::string& val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::get_ListOfRelays",
                                             frame::kConnected};
    // The names come from the stored relay images in their stored order, without a call to the
    // relay controller.
    return frame::run(*core, kSpec, {}, [&] { val = joined(switchOf(core).switchState->images.relayNames); });
}

std::int32_t ImpSwitchInstrumentSpecific::get_SerialNumber(std::string& val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::get_SerialNumber",
                                             frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] {
        // The cast is unchecked: Identity must hold an ImpSwitchIdentity, as the serial number is
        // read through that class. The hardware revision below rests on the same condition.
        val = static_cast<ImpSwitchIdentity&>(*switchOf(core).Identity).GetSerialNumber();
    });
}

std::int32_t ImpSwitchInstrumentSpecific::get_InstrumentHardwareRevision(std::string& val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::get_InstrumentHardwareRevision",
                                             frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] {
        val = static_cast<ImpSwitchIdentity&>(*switchOf(core).Identity).GetInstrumentHardwareRevision();
    });
}

std::int32_t ImpSwitchInstrumentSpecific::get_VerifyRelayState(bool& val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::get_VerifyRelayState",
                                             frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] { val = switchOf(core).relayController->VerifyRelayState; });
}

std::int32_t ImpSwitchInstrumentSpecific::put_VerifyRelayState(bool val) {
    // Writing is refused during a scan, whereas reading is not, because switching verification off
    // can send a new mask to a card.
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::put_VerifyRelayState",
                                             frame::kConnected | frame::kNotScanning};
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        ImpSwitch& driver = switchOf(core);
        // The flag changes before any port is touched, so verification stays off even if disabling
        // the outputs fails.
        driver.relayController->VerifyRelayState = val;
        if (val) return;
        VerifyOutputSelector& selector = driver.switchState->verifyOutput;
        const auto ports = static_cast<std::int32_t>(driver.switchState->parallelIOs.size());
        // An index outside the list means there is no verification port to disable. With two
        // ports, 0 and 1 go on, while -1 and 2 end the call successfully.
        if (selector.portIndex < 0 || selector.portIndex >= ports) return;
        // The index was checked against the model's port list but is used on the collection, so
        // both must keep the same order. DisableOutputs clears the bits in errorMask and leaves
        // the user's other enabled outputs alone.
        parallelIOCollection->items.at(static_cast<std::size_t>(selector.portIndex))
            ->DisableOutputs(selector.errorMask);
        // Reached once the port has accepted the new mask; if DisableOutputs throws, the selector
        // keeps its earlier state.
        selector.state = 0;
    });
}
