// The hooks of the self-test interface: the object-protocol cards' own self-test, started and
// polled by the client while the driver keeps nothing about it.
#include "driver/HookResults.h"
#include "driver/InstrumentSpecificHooks.h"
#include "switch/parts/ImpSwitchSelfTest.h"
#include "switch/parts/LibSwitchInstrumentSpecific.h"

namespace driver {

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecificSelfTest_GetStatus(LONG* Status,
                                                                                  BSTR* Message) {
    HRESULT stored = S_OK;
    HRESULT hr = callCore([&] {
        // Read into locals, so that a failing core call writes neither argument.
        std::int32_t status = 0;
        std::string message;
        HookInstrumentSpecific()->selfTest->GetStatus(&status, &message);
        *Status = status;
        stored = ReplaceText(HookNode(), message, Message);
    });
    return FAILED(hr) ? hr : stored;
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecificSelfTest_Initiate() {
    return callCore([&] { HookInstrumentSpecific()->selfTest->Initiate(); });
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecificSelfTest_get_Report(BSTR* val) {
    HRESULT stored = S_OK;
    HRESULT hr = callCore([&] {
        std::string report;
        HookInstrumentSpecific()->selfTest->Report.get(report);
        stored = StoreText(HookNode(), report, val);
    });
    return FAILED(hr) ? hr : stored;
}

} // namespace driver
