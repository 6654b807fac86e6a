// The hooks of the instrument-specific interface: relays, exclude lists, stored states, the
// method-call log, the name lists, serial number, hardware revision, read-back verification and
// the four interfaces of the same object it hands out.
#include "ZeltoSwitchInterfaces.h"
#include "driver/HookResults.h"
#include "driver/InstrumentSpecificHooks.h"
#include "framework/tree/CNode.h"
#include "switch/parts/LibSwitchInstrumentSpecific.h"

namespace driver {
// ---- Relays and their states -------------------------------------------------------------------

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_GetOdometers(BSTR RelayNames,
                                                                             SAFEARRAY** OdometersArray) {
    // callCore ignores what the lambda returns and gives S_OK whenever nothing was thrown, so the
    // result of storing the array has to leave the lambda through this captured variable.
    HRESULT stored = S_OK;
    HRESULT hr = callCore([&] {
        std::vector<std::int32_t> counts;
        // The core fills a local vector first. If it throws, ReplaceArray is never reached and the
        // caller's array argument is left as it was.
        HookInstrumentSpecific()->GetOdometers(bstrToAnsiText(RelayNames), counts);
        stored = ReplaceArray(HookNode(), counts, OdometersArray);
    });
    // A core failure wins, since stored is then still S_OK. If the core succeeds but ReplaceArray
    // fails, hr is S_OK and the failure in stored is what the client gets.
    return FAILED(hr) ? hr : stored;
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_GetRelayStates(BSTR RelayList,
                                                                               SAFEARRAY** States) {
    // Two results are kept as in GetOdometers: hr for the core call and stored for handing over
    // the array.
    HRESULT stored = S_OK;
    HRESULT hr = callCore([&] {
        std::vector<std::int32_t> states;
        HookInstrumentSpecific()->GetRelayStates(bstrToAnsiText(RelayList), states);
        stored = ReplaceArray(HookNode(), states, States);
    });
    return FAILED(hr) ? hr : stored;
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_GetRelayState(BSTR RelayName, LONG* val) {
    // A single state is a plain number, so there is no second result to carry out. The core call
    // finishes before the assignment, so a throw leaves *val untouched.
    return callCore([&] { *val = HookInstrumentSpecific()->GetRelayState(bstrToAnsiText(RelayName)); });
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_CloseRelays(BSTR RelayList) {
    // The list goes to the core as one text; it is not split or checked here. The conversion also
    // runs inside callCore, so a ZeltoException raised by it would be mapped in the same way.
    return callCore([&] { HookInstrumentSpecific()->CloseRelays(bstrToAnsiText(RelayList)); });
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_OpenRelays(BSTR RelayList) {
    return callCore([&] { HookInstrumentSpecific()->OpenRelays(bstrToAnsiText(RelayList)); });
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_LoadState(LONG ID) {
    // The ID is passed on without a range check, so rejecting an unknown one is left to the core,
    // whose ZeltoException becomes the returned error.
    return callCore([&] { HookInstrumentSpecific()->LoadState(ID); });
}

// ---- Routing model: external connections and exclude lists -------------------------------------

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_ExternalConnection(BSTR ChannelList1,
                                                                                   BSTR ChannelList2) {
    // Both lists are converted before the core is entered, and the converted texts live until its
    // call returns.
    return callCore([&] {
        HookInstrumentSpecific()->ExternalConnection(bstrToAnsiText(ChannelList1),
                                                     bstrToAnsiText(ChannelList2));
    });
}

HRESULT
InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_AddPathLevelExcludeList(BSTR ExclusiveChannels,
                                                                                BSTR ExcludeListName) {
    // The channels come first and the list name second. Both are texts, so swapping them would
    // still compile.
    return callCore([&] {
        HookInstrumentSpecific()->AddPathLevelExcludeList(bstrToAnsiText(ExclusiveChannels),
                                                          bstrToAnsiText(ExcludeListName));
    });
}

HRESULT
InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_AddRelayLevelExcludeList(BSTR ExclusiveRelays,
                                                                                 BSTR ExcludeListName) {
    // This must stay on the relay-level method: its arguments have the same types as those of the
    // path-level one, so the compiler would not notice a mix-up.
    return callCore([&] {
        HookInstrumentSpecific()->AddRelayLevelExcludeList(bstrToAnsiText(ExclusiveRelays),
                                                           bstrToAnsiText(ExcludeListName));
    });
}

HRESULT
InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_RemovePathLevelExcludeList(BSTR ExcludeListName) {
    // Only the name is needed to remove a list, and it goes to the path-level method; relay-level
    // lists have their own hook below.
    return callCore(
        [&] { HookInstrumentSpecific()->RemovePathLevelExcludeList(bstrToAnsiText(ExcludeListName)); });
}

HRESULT
InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_RemoveRelayLevelExcludeList(BSTR ExcludeListName) {
    return callCore(
        [&] { HookInstrumentSpecific()->RemoveRelayLevelExcludeList(bstrToAnsiText(ExcludeListName)); });
}

// ---- The method-call log -----------------------------------------------------------------------

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_OpenLogFile(BSTR FileName, BSTR AccessMode) {
    // The access mode travels as text and is not interpreted here.
    return callCore(
        [&] { HookInstrumentSpecific()->OpenLogFile(bstrToAnsiText(FileName), bstrToAnsiText(AccessMode)); });
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_CloseLogFile() {
    return callCore([&] { HookInstrumentSpecific()->CloseLogFile(); });
}

// ---- Texts read through the part's bindings ----------------------------------------------------

HRESULT InstrumentSpecificHooks::readText(TextBinding LibSwitchInstrumentSpecific::*binding, BSTR* val) {
    HRESULT stored = S_OK;
    HRESULT hr = callCore([&] {
        std::string text;
        (HookInstrumentSpecific()->*binding).get(text);
        // Reached only when get did not throw, so a core failure leaves *val unwritten. The node
        // is passed along for StoreText's use.
        stored = StoreText(HookNode(), text, val);
    });
    // The core's error takes precedence; otherwise the outcome of StoreText is returned, so a text
    // that was read but could not be stored is not reported as S_OK.
    return FAILED(hr) ? hr : stored;
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_get_ListOfChannels(BSTR* val) {
    // Only the address of the member is formed here; the binding is read later, inside readText's
    // callCore, where a core failure is caught.
    return readText(&LibSwitchInstrumentSpecific::ListOfChannels, val);
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_get_ListOfParallelIOs(BSTR* val) {
    return readText(&LibSwitchInstrumentSpecific::ListOfParallelIOs, val);
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_get_ListOfAttenuators(BSTR* val) {
    return readText(&LibSwitchInstrumentSpecific::ListOfAttenuators, val);
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_get_ListOfRelays(BSTR* val) {
    return readText(&LibSwitchInstrumentSpecific::ListOfRelays, val);
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_get_SerialNumber(BSTR* val) {
    return readText(&LibSwitchInstrumentSpecific::SerialNumber, val);
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_get_InstrumentHardwareRevision(BSTR* val) {
    return readText(&LibSwitchInstrumentSpecific::InstrumentHardwareRevision, val);
}

// ---- Read-back verification --------------------------------------------------------------------

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_get_VerifyRelayState(VARIANT_BOOL* val) {
    return callCore([&] {
        bool on = false;
        // The flag is read into a bool and then widened to the COM form, where true is -1 and
        // false is 0.
        HookInstrumentSpecific()->VerifyRelayState.get(on);
        *val = on ? VARIANT_TRUE : VARIANT_FALSE;
    });
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_put_VerifyRelayState(VARIANT_BOOL val) {
    // Comparing with 0 accepts every nonzero VARIANT_BOOL as true, so 1 and -1 have the same
    // effect.
    return callCore([&] { HookInstrumentSpecific()->VerifyRelayState.set(val != 0); });
}

// ---- Interfaces of the same object -------------------------------------------------------------

HRESULT
InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_get_ParallelIOs(IZeltoSwitchParallelIOs** val) {
    // The type of val selects the interface, which is why the four getters here share one body.
    // The core part is not involved, so callCore is not used and the HRESULT of QueryInterface
    // goes straight back. By COM rules, a returned pointer carries a reference that the client
    // must release.
    return HookNode().QueryInterface(val);
}

HRESULT
InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_get_Attenuators(IZeltoSwitchAttenuators** val) {
    return HookNode().QueryInterface(val);
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_get_SelfTest(
    IZeltoSwitchInstrumentSpecificSelfTest** val) {
    // The client gets another interface of this same driver object, so the self-test hooks work on
    // the same core part as the hooks above.
    return HookNode().QueryInterface(val);
}

HRESULT InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_get_FPOpen(
    IZeltoSwitchInstrumentSpecificFPOpen** val) {
    return HookNode().QueryInterface(val);
}

} // namespace driver
