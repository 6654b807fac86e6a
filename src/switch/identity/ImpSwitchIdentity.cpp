/*
 * Answers the switch driver's identity queries. The get_ methods run their work through frame::run
 * with a spec that carries frame::kConnected, and return its result code while the text goes out
 * through val. Two of them combine InstrumentIdentity with the per-slot maps that the definition
 * loading fills. The remaining methods use no frame here: they return fixed texts and numbers, or
 * what InstrumentIdentity collects from the core.
 */
#include "switch/driver/ImpSwitchIdentity.h"

#include "core/frame/MethodFrame.h"
#include "core/identity/InstrumentIdentity.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/SupportedModels.h"
#include "switch/model/ImpSwitchState.h"

namespace {

constexpr const char* kVendor = "Orv Instruments Corporation";

#define IDENTITY(name) "ImpSwitchIdentity::" name

// IDENTITY joins string literals at compile time, so the view passed here refers to static storage
// and can sit in a constexpr spec.
constexpr frame::MethodSpec connected(std::string_view name) {
    return {name, frame::kConnected};
}

} // namespace

std::int32_t ImpSwitchIdentity::get_InstrumentFirmwareRevision(std::string& val) {
    static constexpr auto kSpec = connected(IDENTITY("get_InstrumentFirmwareRevision"));
    return frame::run(*core, kSpec, {}, [&] { val = InstrumentIdentity(*core).firmwareRevision(); });
}

std::int32_t ImpSwitchIdentity::get_InstrumentManufacturer(std::string& val) {
    static constexpr auto kSpec = connected(IDENTITY("get_InstrumentManufacturer"));
    // The definition loading adds a slot to manufacturerBySlot only when its definition names a
    // manufacturer; the vendor text is handed over beside the map.
    return frame::run(*core, kSpec, {}, [&] {
        val = InstrumentIdentity(*core).manufacturer(switchOf(core).switchState->manufacturerBySlot,
                                                     GetVendorText());
    });
}

std::int32_t ImpSwitchIdentity::get_InstrumentModel(std::string& val) {
    static constexpr auto kSpec = connected(IDENTITY("get_InstrumentModel"));
    return frame::run(*core, kSpec, {}, [&] {
        // The two maps can differ: loading skips empty models and keeps the first entry in
        // modelBySlot, but overwrites definitionModels each time, even with an empty text.
        ImpSwitch& driver = switchOf(core);
        val = InstrumentIdentity(*core).model(driver.switchState->modelBySlot, driver.definitionModels);
    });
}

std::string ImpSwitchIdentity::GetSerialNumber() {
    return InstrumentIdentity(*core).serialNumbers();
}

std::string ImpSwitchIdentity::GetInstrumentHardwareRevision() {
    return InstrumentIdentity(*core).hardwareRevisions();
}

std::string ImpSwitchIdentity::GetDescriptionText() {
    return "Software driver for Orv Switching instruments";
}

std::string ImpSwitchIdentity::GetSupportedModelsText() {
    return supportedModelsText();
}

std::string ImpSwitchIdentity::GetIdentifierText() {
    return "ZeltoSwitch";
}

std::string ImpSwitchIdentity::GetRevisionText() {
    return "4.3.1.0";
}

std::string ImpSwitchIdentity::GetVendorText() {
    return kVendor;
}

std::string ImpSwitchIdentity::GetGroupCapabilitiesText() {
    return {};
}

std::int32_t ImpSwitchIdentity::GetSpecificationMajorVersionValue() {
    return 0;
}

std::int32_t ImpSwitchIdentity::GetSpecificationMinorVersionValue() {
    return 0;
}
