#pragma once
// The COM interfaces of the ZeltoSwitch driver object and its channel, parallel I/O and attenuator
// objects, as C++ abstract classes over the platform's IUnknown. The driver object implements them;
// the IVI-C functions call them. Enumerations travel as 32-bit LONG values. The identifiers are our
// own fixed values.
#include "platform/Bstr.h"
#include "platform/ComTypes.h"
#include "platform/Guid.h"
#include "platform/SafeArray.h"
#include "platform/Unknown.h"

using ZeltoSwitchPathCapabilityEnum = LONG;
using ZeltoSwitchScanModeEnum = LONG;
using ZeltoSwitchTriggerInputEnum = LONG;
using ZeltoSwitchAdvancedOutputEnum = LONG;
using ZeltoSwitchRelayStateEnum = LONG;
using ZeltoSwitchDetectionEnum = LONG;
using IviSwtchPathCapabilityEnum = LONG;
using IviSwtchScanModeEnum = LONG;
using IviSwtchTriggerInputEnum = LONG;
using IviSwtchScanAdvancedOutputEnum = LONG;

// Our class id of the driver object; the IVI-C layer creates the object by it.
inline constexpr CLSID CLSID_ZeltoSwitch = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000001");
// Class ids of the objects the driver hands out; they are registered, but only the driver makes them.
inline constexpr CLSID CLSID_ZeltoSwitchChannel = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000002");
inline constexpr CLSID CLSID_ZeltoSwitchParallelIO = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000003");
inline constexpr CLSID CLSID_ZeltoSwitchAttenuator = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000004");

// ---- Inherent capabilities -------------------------------------------------------------------

struct IIviDriverOperation;
struct IIviDriverIdentity;
struct IIviDriverUtility;

struct IIviDriver : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000100");
    virtual HRESULT Initialize(BSTR ResourceName, VARIANT_BOOL IdQuery, VARIANT_BOOL Reset,
                               BSTR OptionString) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT get_DriverOperation(IIviDriverOperation** val) = 0;
    virtual HRESULT get_Identity(IIviDriverIdentity** val) = 0;
    virtual HRESULT get_Utility(IIviDriverUtility** val) = 0;
    virtual HRESULT get_Initialized(VARIANT_BOOL* val) = 0;

protected:
    ~IIviDriver() = default;
};

struct IIviDriverOperation : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000101");
    virtual HRESULT get_Cache(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_Cache(VARIANT_BOOL val) = 0;
    virtual HRESULT get_DriverSetup(BSTR* val) = 0;
    virtual HRESULT get_InterchangeCheck(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_InterchangeCheck(VARIANT_BOOL val) = 0;
    virtual HRESULT get_LogicalName(BSTR* val) = 0;
    virtual HRESULT get_IoResourceDescriptor(BSTR* val) = 0;
    virtual HRESULT get_QueryInstrumentStatus(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_QueryInstrumentStatus(VARIANT_BOOL val) = 0;
    virtual HRESULT get_RangeCheck(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_RangeCheck(VARIANT_BOOL val) = 0;
    virtual HRESULT get_RecordCoercions(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_RecordCoercions(VARIANT_BOOL val) = 0;
    virtual HRESULT get_Simulate(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_Simulate(VARIANT_BOOL val) = 0;
    virtual HRESULT InvalidateAllAttributes() = 0;
    virtual HRESULT ClearInterchangeWarnings() = 0;
    virtual HRESULT GetNextInterchangeWarning(BSTR* val) = 0;
    virtual HRESULT ResetInterchangeCheck() = 0;
    virtual HRESULT GetNextCoercionRecord(BSTR* val) = 0;

protected:
    ~IIviDriverOperation() = default;
};

struct IIviComponentIdentity : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000102");
    virtual HRESULT get_Description(BSTR* val) = 0;
    virtual HRESULT get_Revision(BSTR* val) = 0;
    virtual HRESULT get_Vendor(BSTR* val) = 0;

protected:
    ~IIviComponentIdentity() = default;
};

struct IIviDriverIdentity : IIviComponentIdentity {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000103");
    virtual HRESULT get_Identifier(BSTR* val) = 0;
    virtual HRESULT get_InstrumentManufacturer(BSTR* val) = 0;
    virtual HRESULT get_InstrumentModel(BSTR* val) = 0;
    virtual HRESULT get_InstrumentFirmwareRevision(BSTR* val) = 0;
    virtual HRESULT get_SupportedInstrumentModels(BSTR* val) = 0;
    virtual HRESULT get_GroupCapabilities(BSTR* val) = 0;
    virtual HRESULT get_SpecificationMajorVersion(LONG* val) = 0;
    virtual HRESULT get_SpecificationMinorVersion(LONG* val) = 0;

protected:
    ~IIviDriverIdentity() = default;
};

struct IIviDriverUtility : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000104");
    virtual HRESULT Disable() = 0;
    virtual HRESULT ErrorQuery(LONG* ErrorCode, BSTR* ErrorMessage) = 0;
    virtual HRESULT LockObject() = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT ResetWithDefaults() = 0;
    virtual HRESULT SelfTest(LONG* TestResult, BSTR* TestMessage) = 0;
    virtual HRESULT UnlockObject() = 0;

protected:
    ~IIviDriverUtility() = default;
};

// ---- Path --------------------------------------------------------------------------------------

struct IIviSwtchPath : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000110");
    virtual HRESULT CanConnect(BSTR Channel1, BSTR Channel2, IviSwtchPathCapabilityEnum* val) = 0;
    virtual HRESULT Connect(BSTR Channel1, BSTR Channel2) = 0;
    virtual HRESULT Disconnect(BSTR Channel1, BSTR Channel2) = 0;
    virtual HRESULT DisconnectAll() = 0;
    virtual HRESULT GetPath(BSTR Channel1, BSTR Channel2, BSTR* val) = 0;
    virtual HRESULT get_IsDebounced(VARIANT_BOOL* val) = 0;
    virtual HRESULT SetPath(BSTR PathList) = 0;
    virtual HRESULT WaitForDebounce(LONG MaxTimeMilliseconds) = 0;

protected:
    ~IIviSwtchPath() = default;
};

struct IZeltoSwitchPath : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000210");
    virtual HRESULT WaitForDebounce(LONG MaxTimeMilliseconds) = 0;
    virtual HRESULT SetPath(BSTR PathList) = 0;
    virtual HRESULT GetPath(BSTR Channel1, BSTR Channel2, BSTR* val) = 0;
    virtual HRESULT DisconnectAll() = 0;
    virtual HRESULT Disconnect(BSTR Channel1, BSTR Channel2) = 0;
    virtual HRESULT Connect(BSTR Channel1, BSTR Channel2) = 0;
    virtual HRESULT CanConnect(BSTR Channel1, BSTR Channel2, ZeltoSwitchPathCapabilityEnum* val) = 0;
    virtual HRESULT get_IsDebounced(VARIANT_BOOL* val) = 0;

protected:
    ~IZeltoSwitchPath() = default;
};

// ---- Scan --------------------------------------------------------------------------------------

// The class and the product scan interfaces have the same members; the class one speaks the class
// enumerations, the product one the product enumerations.
template <class Tag> struct ScanMembers : IUnknown {
    virtual HRESULT WaitForScanComplete(LONG MaxTimeMilliseconds) = 0;
    virtual HRESULT SendSoftwareTrigger() = 0;
    virtual HRESULT Abort() = 0;
    virtual HRESULT Initiate() = 0;
    virtual HRESULT ConfigureTrigger(double ScanDelay, LONG TriggerInput, LONG AdvancedOutput) = 0;
    virtual HRESULT ConfigureList(BSTR List, LONG Mode) = 0;
    virtual HRESULT get_IsScanning(VARIANT_BOOL* val) = 0;
    virtual HRESULT get_Continuous(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_Continuous(VARIANT_BOOL val) = 0;
    virtual HRESULT get_NumberOfColumns(LONG* val) = 0;
    virtual HRESULT get_NumberOfRows(LONG* val) = 0;
    virtual HRESULT get_AdvancedOutput(LONG* val) = 0;
    virtual HRESULT put_AdvancedOutput(LONG val) = 0;
    virtual HRESULT get_Delay(double* val) = 0;
    virtual HRESULT put_Delay(double val) = 0;
    virtual HRESULT get_Input(LONG* val) = 0;
    virtual HRESULT put_Input(LONG val) = 0;
    virtual HRESULT get_List(BSTR* val) = 0;
    virtual HRESULT put_List(BSTR val) = 0;
    virtual HRESULT get_Mode(LONG* val) = 0;
    virtual HRESULT put_Mode(LONG val) = 0;

protected:
    ~ScanMembers() = default;
};

struct IIviSwtchScan : ScanMembers<struct IviSwtchScanTag> {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000111");

protected:
    ~IIviSwtchScan() = default;
};

struct IZeltoSwitchScan : ScanMembers<struct ZeltoSwitchScanTag> {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000211");

protected:
    ~IZeltoSwitchScan() = default;
};

// ---- Channels ------------------------------------------------------------------------------------

template <class Tag> struct CharacteristicsMembers : IUnknown {
    virtual HRESULT get_ACCurrentCarryMax(double* val) = 0;
    virtual HRESULT get_ACCurrentSwitchingMax(double* val) = 0;
    virtual HRESULT get_ACPowerCarryMax(double* val) = 0;
    virtual HRESULT get_ACPowerSwitchingMax(double* val) = 0;
    virtual HRESULT get_ACVoltageMax(double* val) = 0;
    virtual HRESULT get_Bandwidth(double* val) = 0;
    virtual HRESULT get_DCCurrentCarryMax(double* val) = 0;
    virtual HRESULT get_DCCurrentSwitchingMax(double* val) = 0;
    virtual HRESULT get_DCPowerCarryMax(double* val) = 0;
    virtual HRESULT get_DCPowerSwitchingMax(double* val) = 0;
    virtual HRESULT get_DCVoltageMax(double* val) = 0;
    virtual HRESULT get_Impedance(double* val) = 0;
    virtual HRESULT get_SettlingTime(double* val) = 0;
    virtual HRESULT get_WireMode(LONG* val) = 0;

protected:
    ~CharacteristicsMembers() = default;
};

struct IIviSwtchCharacteristics : CharacteristicsMembers<struct IviSwtchCharacteristicsTag> {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000112");

protected:
    ~IIviSwtchCharacteristics() = default;
};

struct IZeltoSwitchCharacteristics : CharacteristicsMembers<struct ZeltoSwitchCharacteristicsTag> {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000212");

protected:
    ~IZeltoSwitchCharacteristics() = default;
};

template <class Characteristics> struct ChannelMembers : IUnknown {
    virtual HRESULT get_Characteristics(Characteristics** val) = 0;
    virtual HRESULT get_IsConfigurationChannel(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_IsConfigurationChannel(VARIANT_BOOL val) = 0;
    virtual HRESULT get_IsSourceChannel(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_IsSourceChannel(VARIANT_BOOL val) = 0;

protected:
    ~ChannelMembers() = default;
};

struct IIviSwtchChannel : ChannelMembers<IIviSwtchCharacteristics> {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000113");

protected:
    ~IIviSwtchChannel() = default;
};

struct IZeltoSwitchChannel : ChannelMembers<IZeltoSwitchCharacteristics> {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000213");

protected:
    ~IZeltoSwitchChannel() = default;
};

// ---- Parallel I/O ports and attenuators --------------------------------------------------------

struct IZeltoSwitchParallelIO : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000214");
    virtual HRESULT get_Data(LONG* val) = 0;
    virtual HRESULT put_Data(LONG val) = 0;
    virtual HRESULT get_OutputEnableMask(LONG* val) = 0;
    virtual HRESULT put_OutputEnableMask(LONG val) = 0;

protected:
    ~IZeltoSwitchParallelIO() = default;
};

struct IZeltoSwitchAttenuator : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000215");
    virtual HRESULT get_Setting(double* val) = 0;
    virtual HRESULT put_Setting(double val) = 0;

protected:
    ~IZeltoSwitchAttenuator() = default;
};

// ---- Collections -------------------------------------------------------------------------------

// Count, Item by name, Name by index; the item interface differs per collection.
template <class Item> struct CollectionMembers : IUnknown {
    virtual HRESULT get_Count(LONG* val) = 0;
    virtual HRESULT get_Item(BSTR Name, Item** val) = 0;
    virtual HRESULT get_Name(LONG Index, BSTR* val) = 0;

protected:
    ~CollectionMembers() = default;
};

struct IIviSwtchChannels : CollectionMembers<IIviSwtchChannel> {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000114");

protected:
    ~IIviSwtchChannels() = default;
};

struct IZeltoSwitchChannels : CollectionMembers<IZeltoSwitchChannel> {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000216");

protected:
    ~IZeltoSwitchChannels() = default;
};

struct IZeltoSwitchParallelIOs : CollectionMembers<IZeltoSwitchParallelIO> {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000217");

protected:
    ~IZeltoSwitchParallelIOs() = default;
};

struct IZeltoSwitchAttenuators : CollectionMembers<IZeltoSwitchAttenuator> {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000218");

protected:
    ~IZeltoSwitchAttenuators() = default;
};

// ---- Instrument-specific -----------------------------------------------------------------------

struct IZeltoSwitchInstrumentSpecificSelfTest : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000219");
    virtual HRESULT GetStatus(LONG* Status, BSTR* Message) = 0;
    virtual HRESULT Initiate() = 0;
    virtual HRESULT get_Report(BSTR* val) = 0;

protected:
    ~IZeltoSwitchInstrumentSpecificSelfTest() = default;
};

struct IZeltoSwitchInstrumentSpecificFPOpen : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F000021A");
    virtual HRESULT ResetLatchedStatus() = 0;
    virtual HRESULT get_Enabled(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_Enabled(VARIANT_BOOL val) = 0;
    virtual HRESULT get_Detection(ZeltoSwitchDetectionEnum* val) = 0;
    virtual HRESULT put_Detection(ZeltoSwitchDetectionEnum val) = 0;
    virtual HRESULT get_CurrentStatus(LONG* val) = 0;
    virtual HRESULT get_LatchedStatus(LONG* val) = 0;

protected:
    ~IZeltoSwitchInstrumentSpecificFPOpen() = default;
};

struct IZeltoSwitchInstrumentSpecific : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F000021B");
    virtual HRESULT GetOdometers(BSTR RelayNames, SAFEARRAY** OdometersArray) = 0;
    virtual HRESULT CloseRelays(BSTR RelayList) = 0;
    virtual HRESULT OpenRelays(BSTR RelayList) = 0;
    virtual HRESULT ExternalConnection(BSTR ChannelList1, BSTR ChannelList2) = 0;
    virtual HRESULT AddPathLevelExcludeList(BSTR ExclusiveChannels, BSTR ExcludeListName) = 0;
    virtual HRESULT AddRelayLevelExcludeList(BSTR ExclusiveRelays, BSTR ExcludeListName) = 0;
    virtual HRESULT RemovePathLevelExcludeList(BSTR ExcludeListName) = 0;
    virtual HRESULT RemoveRelayLevelExcludeList(BSTR ExcludeListName) = 0;
    virtual HRESULT LoadState(LONG ID) = 0;
    virtual HRESULT OpenLogFile(BSTR FileName, BSTR AccessMode) = 0;
    virtual HRESULT CloseLogFile() = 0;
    virtual HRESULT GetRelayState(BSTR RelayName, ZeltoSwitchRelayStateEnum* val) = 0;
    virtual HRESULT GetRelayStates(BSTR RelayList, SAFEARRAY** States) = 0;
    virtual HRESULT get_ParallelIOs(IZeltoSwitchParallelIOs** val) = 0;
    virtual HRESULT get_ListOfChannels(BSTR* val) = 0;
    virtual HRESULT get_ListOfParallelIOs(BSTR* val) = 0;
    virtual HRESULT get_Attenuators(IZeltoSwitchAttenuators** val) = 0;
    virtual HRESULT get_ListOfAttenuators(BSTR* val) = 0;
    virtual HRESULT get_VerifyRelayState(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_VerifyRelayState(VARIANT_BOOL val) = 0;
    virtual HRESULT get_SerialNumber(BSTR* val) = 0;
    virtual HRESULT get_ListOfRelays(BSTR* val) = 0;
    virtual HRESULT get_SelfTest(IZeltoSwitchInstrumentSpecificSelfTest** val) = 0;
    virtual HRESULT get_InstrumentHardwareRevision(BSTR* val) = 0;
    virtual HRESULT get_FPOpen(IZeltoSwitchInstrumentSpecificFPOpen** val) = 0;

protected:
    ~IZeltoSwitchInstrumentSpecific() = default;
};

// ---- Root interfaces -----------------------------------------------------------------------------

// Each property hands out an interface of the same driver object.
struct IZeltoSwitch : IIviDriver {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000200");
    virtual HRESULT get_Channels(IZeltoSwitchChannels** val) = 0;
    virtual HRESULT get_Path(IZeltoSwitchPath** val) = 0;
    virtual HRESULT get_Scan(IZeltoSwitchScan** val) = 0;
    virtual HRESULT get_InstrumentSpecific(IZeltoSwitchInstrumentSpecific** val) = 0;

protected:
    ~IZeltoSwitch() = default;
};

struct IIviSwtch : IIviDriver {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000120");
    virtual HRESULT get_Channels(IIviSwtchChannels** val) = 0;
    virtual HRESULT get_Path(IIviSwtchPath** val) = 0;
    virtual HRESULT get_Scan(IIviSwtchScan** val) = 0;

protected:
    ~IIviSwtch() = default;
};
