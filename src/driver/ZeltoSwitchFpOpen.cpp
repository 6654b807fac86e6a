// The hooks of the front-panel-open interface: the cards' front-panel-open input as one
// instrument, through the bindings of the core's front-panel-open part.
#include "driver/InstrumentSpecificHooks.h"
#include "switch/parts/ImpSwitchFpOpen.h"
#include "switch/parts/LibSwitchInstrumentSpecific.h"

namespace driver {

// The call runs inside callCore, so a ZeltoException from the core comes back as the HRESULT that
// ReportCoreException gives, and S_OK means the core call returned without one.
HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecificFPOpen_ResetLatchedStatus() {
    return callCore([&] { HookInstrumentSpecific()->fpOpen->ResetLatchedStatus(); });
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecificFPOpen_get_Enabled(VARIANT_BOOL* val) {
    return callCore([&] {
        bool on = false;
        // The binding fills a C++ bool, which must become a VARIANT_BOOL: true goes out as -1
        // (VARIANT_TRUE), not 1. If get throws, the assignment is skipped and *val keeps its old
        // value.
        HookInstrumentSpecific()->fpOpen->Enabled.get(on);
        *val = on ? VARIANT_TRUE : VARIANT_FALSE;
    });
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecificFPOpen_put_Enabled(VARIANT_BOOL val) {
    // Any nonzero value counts as true, so a client passing 1 instead of -1 still sets true.
    return callCore([&] { HookInstrumentSpecific()->fpOpen->Enabled.set(val != 0); });
}

// The detection style goes to the cards unchecked: they judge it.
HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecificFPOpen_get_Detection(LONG* val) {
    return callCore([&] {
        // The binding is given a std::int32_t to fill, because LONG is a distinct type of the same
        // width.
        std::int32_t detection = 0;
        HookInstrumentSpecific()->fpOpen->Detection.get(detection);
        *val = detection;
    });
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecificFPOpen_put_Detection(LONG val) {
    return callCore([&] { HookInstrumentSpecific()->fpOpen->Detection.set(val); });
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecificFPOpen_get_CurrentStatus(LONG* val) {
    return callCore([&] {
        std::int32_t status = 0;
        HookInstrumentSpecific()->fpOpen->CurrentStatus.get(status);
        *val = status;
    });
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecificFPOpen_get_LatchedStatus(LONG* val) {
    return callCore([&] {
        // The latched value is only read here; this hook does not call ResetLatchedStatus.
        std::int32_t status = 0;
        HookInstrumentSpecific()->fpOpen->LatchedStatus.get(status);
        *val = status;
    });
}

} // namespace driver
