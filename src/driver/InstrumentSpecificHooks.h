#pragma once
// The product hooks of the driver object's instrument-specific, self-test and front-panel-open
// interfaces: each converts its COM arguments, calls the core's instrument-specific part (or its
// self-test or front-panel-open part), converts the result back and turns a core failure into a
// COM error. The driver object derives from this class and gives it the three things it needs
// (bodies in ZeltoSwitchInstrumentSpecific.cpp, ZeltoSwitchSelfTest.cpp, ZeltoSwitchFpOpen.cpp).
#include <string>

#include "core/capabilities/PropertyBinding.h"
#include "link/errors/ZeltoException.h"
#include "platform/Bstr.h"
#include "platform/ComTypes.h"
#include "platform/SafeArray.h"

namespace framework {
class CNode;
}
class LibSwitchInstrumentSpecific;
struct IZeltoSwitchParallelIOs;
struct IZeltoSwitchAttenuators;
struct IZeltoSwitchInstrumentSpecificSelfTest;
struct IZeltoSwitchInstrumentSpecificFPOpen;

namespace driver {

class InstrumentSpecificHooks {
public:
    virtual HRESULT IZeltoSwitchInstrumentSpecific_GetOdometers(BSTR RelayNames, SAFEARRAY** OdometersArray);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_CloseRelays(BSTR RelayList);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_OpenRelays(BSTR RelayList);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_ExternalConnection(BSTR ChannelList1, BSTR ChannelList2);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_get_ParallelIOs(IZeltoSwitchParallelIOs** val);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_get_ListOfChannels(BSTR* val);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_get_ListOfParallelIOs(BSTR* val);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_get_Attenuators(IZeltoSwitchAttenuators** val);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_get_ListOfAttenuators(BSTR* val);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_AddPathLevelExcludeList(BSTR ExclusiveChannels,
                                                                           BSTR ExcludeListName);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_AddRelayLevelExcludeList(BSTR ExclusiveRelays,
                                                                            BSTR ExcludeListName);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_RemovePathLevelExcludeList(BSTR ExcludeListName);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_RemoveRelayLevelExcludeList(BSTR ExcludeListName);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_LoadState(LONG ID);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_OpenLogFile(BSTR FileName, BSTR AccessMode);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_CloseLogFile();
    virtual HRESULT IZeltoSwitchInstrumentSpecific_GetRelayState(BSTR RelayName, LONG* val);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_get_VerifyRelayState(VARIANT_BOOL* val);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_put_VerifyRelayState(VARIANT_BOOL val);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_get_SerialNumber(BSTR* val);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_GetRelayStates(BSTR RelayList, SAFEARRAY** States);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_get_ListOfRelays(BSTR* val);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_get_SelfTest(IZeltoSwitchInstrumentSpecificSelfTest** val);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_get_InstrumentHardwareRevision(BSTR* val);
    virtual HRESULT IZeltoSwitchInstrumentSpecific_get_FPOpen(IZeltoSwitchInstrumentSpecificFPOpen** val);

    virtual HRESULT IZeltoSwitchInstrumentSpecificSelfTest_GetStatus(LONG* Status, BSTR* Message);
    virtual HRESULT IZeltoSwitchInstrumentSpecificSelfTest_Initiate();
    virtual HRESULT IZeltoSwitchInstrumentSpecificSelfTest_get_Report(BSTR* val);
    virtual HRESULT IZeltoSwitchInstrumentSpecificFPOpen_ResetLatchedStatus();
    virtual HRESULT IZeltoSwitchInstrumentSpecificFPOpen_get_Enabled(VARIANT_BOOL* val);
    virtual HRESULT IZeltoSwitchInstrumentSpecificFPOpen_put_Enabled(VARIANT_BOOL val);
    virtual HRESULT IZeltoSwitchInstrumentSpecificFPOpen_get_Detection(LONG* val);
    virtual HRESULT IZeltoSwitchInstrumentSpecificFPOpen_put_Detection(LONG val);
    virtual HRESULT IZeltoSwitchInstrumentSpecificFPOpen_get_CurrentStatus(LONG* val);
    virtual HRESULT IZeltoSwitchInstrumentSpecificFPOpen_get_LatchedStatus(LONG* val);

    // What the hooks take from the driver object: its node (its own interfaces and the reports by
    // message id), the core's instrument-specific part, and the one mapping of a core failure.
    virtual framework::CNode& HookNode() = 0;
    virtual LibSwitchInstrumentSpecific* HookInstrumentSpecific() = 0;
    virtual HRESULT ReportCoreException(const Wardek::ZeltoException& e) = 0;

protected:
    ~InstrumentSpecificHooks() = default;

    using TextBinding = PropertyBinding<LibSwitchInstrumentSpecific, std::string>;
    // Reads one text property of the core part into a new BSTR.
    HRESULT readText(TextBinding LibSwitchInstrumentSpecific::*binding, BSTR* val);

    // Runs one core call; a core failure becomes the call's COM error.
    template <class Call> HRESULT callCore(Call&& call) {
        try {
            call();
            return S_OK;
        } catch (const Wardek::ZeltoException& e) {
            return ReportCoreException(e);
        }
    }
};

} // namespace driver
