/*
 * Declares three abstract parts that the COM object inherits side by side. Each implements one
 * interface completely but leaves open where its node and its core part come from: the object
 * answers those through the protected virtual functions. Since node() has the same signature in
 * all three, a single override in the object serves them all. The parts keep no state, so their
 * lifetime is simply that of the object.
 */
#pragma once
// The instrument-specific interface of the driver object and its self-test and front-panel-open
// sub-interfaces: each member one call of the core's instrument-specific, self-test or
// front-panel-open part, with the cache and simulation rules of its flags.
#include "ZeltoSwitchInterfaces.h"
#include "framework/tree/CNode.h"

class LibSwitchInstrumentSpecific;
class LibSwitchSelfTest;
class LibSwitchFpOpen;

namespace driver {

// The base for relay, exclude-list, log file and state calls, and the entry to the sub-interfaces,
// which the get_ methods return as further interfaces of the same object.
class InstrumentSpecificPart : public IZeltoSwitchInstrumentSpecific {
public:
    // On success an array passed in is freed and replaced, so the caller must not keep a second
    // pointer to it.
    HRESULT GetOdometers(BSTR RelayNames, SAFEARRAY** OdometersArray) override;
    HRESULT CloseRelays(BSTR RelayList) override;
    HRESULT OpenRelays(BSTR RelayList) override;
    HRESULT ExternalConnection(BSTR ChannelList1, BSTR ChannelList2) override;
    HRESULT AddPathLevelExcludeList(BSTR ExclusiveChannels, BSTR ExcludeListName) override;
    HRESULT AddRelayLevelExcludeList(BSTR ExclusiveRelays, BSTR ExcludeListName) override;
    HRESULT RemovePathLevelExcludeList(BSTR ExcludeListName) override;
    HRESULT RemoveRelayLevelExcludeList(BSTR ExcludeListName) override;
    HRESULT LoadState(LONG ID) override;
    HRESULT OpenLogFile(BSTR FileName, BSTR AccessMode) override;
    HRESULT CloseLogFile() override;
    HRESULT GetRelayState(BSTR RelayName, ZeltoSwitchRelayStateEnum* val) override;
    HRESULT GetRelayStates(BSTR RelayList, SAFEARRAY** States) override;
    HRESULT get_ParallelIOs(IZeltoSwitchParallelIOs** val) override;
    HRESULT get_ListOfChannels(BSTR* val) override;
    HRESULT get_ListOfParallelIOs(BSTR* val) override;
    HRESULT get_Attenuators(IZeltoSwitchAttenuators** val) override;
    HRESULT get_ListOfAttenuators(BSTR* val) override;
    HRESULT get_VerifyRelayState(VARIANT_BOOL* val) override;
    HRESULT put_VerifyRelayState(VARIANT_BOOL val) override;
    HRESULT get_SerialNumber(BSTR* val) override;
    HRESULT get_ListOfRelays(BSTR* val) override;
    HRESULT get_SelfTest(IZeltoSwitchInstrumentSpecificSelfTest** val) override;
    HRESULT get_InstrumentHardwareRevision(BSTR* val) override;
    HRESULT get_FPOpen(IZeltoSwitchInstrumentSpecificFPOpen** val) override;

protected:
    // Protected and not virtual: nobody can delete the object through a pointer to this part,
    // which leaves destruction to the COM object and its reference count.
    ~InstrumentSpecificPart() = default;
    virtual framework::CNode& node() = 0;
    // Asked for on each call and not stored, so the part never holds a core reference of its own.
    virtual LibSwitchInstrumentSpecific& coreSpecific() = 0;
};

class SelfTestPart : public IZeltoSwitchInstrumentSpecificSelfTest {
public:
    // On success a BSTR already in Message is freed before the new one is stored.
    HRESULT GetStatus(LONG* Status, BSTR* Message) override;
    HRESULT Initiate() override;
    HRESULT get_Report(BSTR* val) override;

protected:
    ~SelfTestPart() = default;
    virtual framework::CNode& node() = 0;
    virtual LibSwitchSelfTest& coreSelfTest() = 0;
};

class FpOpenPart : public IZeltoSwitchInstrumentSpecificFPOpen {
public:
    HRESULT ResetLatchedStatus() override;
    HRESULT get_Enabled(VARIANT_BOOL* val) override;
    HRESULT put_Enabled(VARIANT_BOOL val) override;
    HRESULT get_Detection(ZeltoSwitchDetectionEnum* val) override;
    HRESULT put_Detection(ZeltoSwitchDetectionEnum val) override;
    HRESULT get_CurrentStatus(LONG* val) override;
    HRESULT get_LatchedStatus(LONG* val) override;

protected:
    ~FpOpenPart() = default;
    virtual framework::CNode& node() = 0;
    virtual LibSwitchFpOpen& coreFpOpen() = 0;
};

} // namespace driver
