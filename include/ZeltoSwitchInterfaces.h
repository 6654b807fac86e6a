/*
 * Defines the binary contract between COM clients and the driver object: enumerations, class ids
 * and pure virtual interfaces, with no implementation. A client creates the object by
 * CLSID_ZeltoSwitch and starts at a root interface, IZeltoSwitch or IIviSwtch, whose properties
 * lead on to paths, scans and channels; channels are then reached by name through a collection.
 * The product family (IZeltoSwitch...) and the class family (IIviSwtch...) run in parallel with
 * different interface ids, enumeration values and, in several places, method order. Interface ids,
 * slot order and numeric values are compiled into clients, so changing one breaks every client
 * built before.
 */
#pragma once
// The COM interfaces of the ZeltoSwitch driver object and its channel, parallel I/O and attenuator
// objects, as C++ abstract classes over the platform's IUnknown. The driver object implements them;
// the IVI-C functions call them. The identifiers are our own fixed values.
//
// The header stands alone on the public include folder: a COM client compiles against include/
// only, makes the driver object with CoCreateInstance (ZeltoCom/Activation.h) after CoInitializeEx
// (ZeltoCom/Apartment.h), reads failures through GetErrorInfo (ZeltoCom/ErrorInfo.h) and links
// libZeltoSwitch.so, which exports those COM runtime functions.
#include "ZeltoCom/RequiresCxx20.h"

#include "ZeltoCom/Bstr.h"
#include "ZeltoCom/ComTypes.h"
#include "ZeltoCom/Guid.h"
#include "ZeltoCom/SafeArray.h"
#include "ZeltoCom/Unknown.h"
#include "ZeltoSwitchEnums.h"

// The enumerations travel as 32-bit values; each has LONG as its underlying type. The core's own
// answers (path capability, relay state) come with the core's enums.
enum ZeltoSwitchScanModeEnum : LONG {
    // These numbers are not those of IviSwtchScanModeEnum, so convert by name and never by cast.
    // Class None is 0, which here means BreakBeforeMake, while None is 2 here. Numerically the
    // class value is (product value + 1) modulo 3: None 2 gives 0, BreakBeforeMake 0 gives 1,
    // BreakAfterMake 1 gives 2.
    ZeltoSwitchScanModeNone = 2,
    ZeltoSwitchScanModeBreakBeforeMake = 0,
    ZeltoSwitchScanModeBreakAfterMake = 1,
};

// Immediate, External, the software trigger and PXIStar have the same numbers as in
// IviSwtchTriggerInputEnum. The other values here have no class equivalent, so a conversion to the
// class enumeration must handle inputs it cannot express.
enum ZeltoSwitchTriggerInputEnum : LONG {
    ZeltoSwitchTriggerInputImmediate = 1,
    ZeltoSwitchTriggerInputExternal = 2,
    ZeltoSwitchTriggerInputSwTrigFunc = 3,
    ZeltoSwitchTriggerInputLXISync = 1200,
    // The numbered lines are base plus index: 1000 + n for BPL and 1100 + n for PXI, n from 0 to
    // 7, so BPL3 is 1003 and PXI3 is 1103.
    ZeltoSwitchTriggerInputBPL0 = 1000,
    ZeltoSwitchTriggerInputBPL1 = 1001,
    ZeltoSwitchTriggerInputBPL2 = 1002,
    ZeltoSwitchTriggerInputBPL3 = 1003,
    ZeltoSwitchTriggerInputBPL4 = 1004,
    ZeltoSwitchTriggerInputBPL5 = 1005,
    ZeltoSwitchTriggerInputBPL6 = 1006,
    ZeltoSwitchTriggerInputBPL7 = 1007,
    ZeltoSwitchTriggerInputPXIStar = 125,
    ZeltoSwitchTriggerInputPXI0 = 1100,
    ZeltoSwitchTriggerInputPXI1 = 1101,
    ZeltoSwitchTriggerInputPXI2 = 1102,
    ZeltoSwitchTriggerInputPXI3 = 1103,
    ZeltoSwitchTriggerInputPXI4 = 1104,
    ZeltoSwitchTriggerInputPXI5 = 1105,
    ZeltoSwitchTriggerInputPXI6 = 1106,
    ZeltoSwitchTriggerInputPXI7 = 1107,
    // This lies outside the PXI0 to PXI7 range and exists for inputs; the output enumeration has
    // PXIe_DSTARC, 1121, in its place. A value valid as an input is therefore not always valid as
    // an output.
    ZeltoSwitchTriggerInputPXIe_DSTARB = 1120,
};

// Shared lines keep the numbers of the trigger input enumeration, but 1 and 3 are absent because
// Immediate and SwTrigFunc are inputs, and 0 is added for no output at all.
enum ZeltoSwitchAdvancedOutputEnum : LONG {
    ZeltoSwitchAdvancedOutputNone = 0,
    ZeltoSwitchAdvancedOutputExternal = 2,
    ZeltoSwitchAdvancedOutputLXISync = 1200,
    ZeltoSwitchAdvancedOutputBPL0 = 1000,
    ZeltoSwitchAdvancedOutputBPL1 = 1001,
    ZeltoSwitchAdvancedOutputBPL2 = 1002,
    ZeltoSwitchAdvancedOutputBPL3 = 1003,
    ZeltoSwitchAdvancedOutputBPL4 = 1004,
    ZeltoSwitchAdvancedOutputBPL5 = 1005,
    ZeltoSwitchAdvancedOutputBPL6 = 1006,
    ZeltoSwitchAdvancedOutputBPL7 = 1007,
    ZeltoSwitchAdvancedOutputPXIStar = 125,
    ZeltoSwitchAdvancedOutputPXI0 = 1100,
    ZeltoSwitchAdvancedOutputPXI1 = 1101,
    ZeltoSwitchAdvancedOutputPXI2 = 1102,
    ZeltoSwitchAdvancedOutputPXI3 = 1103,
    ZeltoSwitchAdvancedOutputPXI4 = 1104,
    ZeltoSwitchAdvancedOutputPXI5 = 1105,
    ZeltoSwitchAdvancedOutputPXI6 = 1106,
    ZeltoSwitchAdvancedOutputPXI7 = 1107,
    ZeltoSwitchAdvancedOutputPXIe_DSTARC = 1121,
};

// These numbers overlap other enumerations: 1000 is Rise here but BPL0 for a trigger. Once stored
// as a plain LONG, the value no longer tells which enumeration it came from.
enum ZeltoSwitchDetectionEnum : LONG {
    ZeltoSwitchDetectionRise = 1000,
    ZeltoSwitchDetectionFall = 1001,
    ZeltoSwitchDetectionHigh = 1002,
    ZeltoSwitchDetectionLow = 1003,
};

// The class enumerations, with the class standard's values.
enum IviSwtchPathCapabilityEnum : LONG {
    // The six answers follow the order of the first six in ZeltoSwitchPathCapabilityEnum, shifted
    // by 99: PathRsrcInUse is 103 there and 103 - 99 = 4 here. The product's 106 to 109 have no
    // class value; the same subtraction would give 7 to 10, outside this enumeration, so they need
    // an explicit choice.
    IviSwtchPathAvailable = 1,
    IviSwtchPathExists = 2,
    IviSwtchPathUnsupported = 3,
    IviSwtchPathRsrcInUse = 4,
    IviSwtchPathSourceConflict = 5,
    IviSwtchPathChannelNotAvailable = 6,
};

// Not interchangeable with ZeltoSwitchScanModeEnum, although both use the numbers 0 to 2.
enum IviSwtchScanModeEnum : LONG {
    IviSwtchScanModeNone = 0,
    IviSwtchScanModeBreakBeforeMake = 1,
    IviSwtchScanModeBreakAfterMake = 2,
};

enum IviSwtchTriggerInputEnum : LONG {
    IviSwtchTriggerInputImmediate = 1,
    IviSwtchTriggerInputExternal = 2,
    IviSwtchTriggerInputSoftwareTrigger = 3,
    // TTL0 to TTL7 fill 111 to 118 and ECL0 follows at once with 119, so an index must be checked
    // before it is added to the base: 111 + 8 would silently select ECL0.
    IviSwtchTriggerInputTTL0 = 111,
    IviSwtchTriggerInputTTL1 = 112,
    IviSwtchTriggerInputTTL2 = 113,
    IviSwtchTriggerInputTTL3 = 114,
    IviSwtchTriggerInputTTL4 = 115,
    IviSwtchTriggerInputTTL5 = 116,
    IviSwtchTriggerInputTTL6 = 117,
    IviSwtchTriggerInputTTL7 = 118,
    IviSwtchTriggerInputECL0 = 119,
    IviSwtchTriggerInputECL1 = 120,
    IviSwtchTriggerInputPXIStar = 125,
    IviSwtchTriggerInputRTSI0 = 140,
    IviSwtchTriggerInputRTSI1 = 141,
    IviSwtchTriggerInputRTSI2 = 142,
    IviSwtchTriggerInputRTSI3 = 143,
    IviSwtchTriggerInputRTSI4 = 144,
    IviSwtchTriggerInputRTSI5 = 145,
    IviSwtchTriggerInputRTSI6 = 146,
};

enum IviSwtchScanAdvancedOutputEnum : LONG {
    IviSwtchScanAdvancedOutputNone = 0,
    IviSwtchScanAdvancedOutputExternal = 2,
    // An output without an input counterpart: 5 is not a value of IviSwtchTriggerInputEnum.
    IviSwtchScanAdvancedOutputGPIBSRQ = 5,
    IviSwtchScanAdvancedOutputTTL0 = 111,
    IviSwtchScanAdvancedOutputTTL1 = 112,
    IviSwtchScanAdvancedOutputTTL2 = 113,
    IviSwtchScanAdvancedOutputTTL3 = 114,
    IviSwtchScanAdvancedOutputTTL4 = 115,
    IviSwtchScanAdvancedOutputTTL5 = 116,
    IviSwtchScanAdvancedOutputTTL6 = 117,
    IviSwtchScanAdvancedOutputTTL7 = 118,
    IviSwtchScanAdvancedOutputECL0 = 119,
    IviSwtchScanAdvancedOutputECL1 = 120,
    IviSwtchScanAdvancedOutputPXIStar = 125,
    IviSwtchScanAdvancedOutputRTSI0 = 140,
    IviSwtchScanAdvancedOutputRTSI1 = 141,
    IviSwtchScanAdvancedOutputRTSI2 = 142,
    IviSwtchScanAdvancedOutputRTSI3 = 143,
    IviSwtchScanAdvancedOutputRTSI4 = 144,
    IviSwtchScanAdvancedOutputRTSI5 = 145,
    IviSwtchScanAdvancedOutputRTSI6 = 146,
};

// Our class id of the driver object; the IVI-C layer creates the object by it.
inline constexpr CLSID CLSID_ZeltoSwitch = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000001");
// Class ids of the objects the driver hands out; they are registered, but only the driver makes them.
inline constexpr CLSID CLSID_ZeltoSwitchChannel = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000002");
inline constexpr CLSID CLSID_ZeltoSwitchParallelIO = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000003");
inline constexpr CLSID CLSID_ZeltoSwitchAttenuator = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000004");

// ---- Inherent capabilities -------------------------------------------------------------------

struct IIviDriverOperation;
// Declared ahead because IIviDriver hands out pointers to these interfaces before their
// definitions; pointers to incomplete types are enough there.
struct IIviDriverIdentity;
struct IIviDriverUtility;

// Common base of both root interfaces. The inheritance is not virtual, so an object that
// implements both roots contains two IIviDriver parts, and a conversion to IIviDriver or IUnknown
// must go through one chosen root. COM identity also requires that QueryInterface for IUnknown
// always return the same one of them.
struct IIviDriver : IUnknown {
    // Being static, the id takes no vtable slot. A derived interface redeclares iid to hide this
    // one; if it did not, its name would silently yield the id of its base.
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000100");
    // IUnknown occupies slots 0 to 2, so this is slot 3 and the methods below follow in
    // declaration order up to slot 8. VARIANT_BOOL is not a C++ bool: true is VARIANT_TRUE, which
    // is -1, so a flag should be compared with VARIANT_FALSE rather than with 1.
    virtual HRESULT Initialize(BSTR ResourceName, VARIANT_BOOL IdQuery, VARIANT_BOOL Reset,
                               BSTR OptionString) = 0;
    virtual HRESULT Close() = 0;
    // By COM rules an interface pointer returned through an out parameter carries a reference that
    // the caller must Release. Likewise a BSTR returned by a getter belongs to the caller, who
    // frees it with SysFreeString, while a BSTR passed in stays the caller's.
    virtual HRESULT get_DriverOperation(IIviDriverOperation** val) = 0;
    virtual HRESULT get_Identity(IIviDriverIdentity** val) = 0;
    virtual HRESULT get_Utility(IIviDriverUtility** val) = 0;
    virtual HRESULT get_Initialized(VARIANT_BOOL* val) = 0;

protected:
    // Protected, so that deleting through an interface pointer does not compile; lifetime is
    // governed by AddRef and Release. It is deliberately not virtual, since a virtual destructor
    // would add vtable entries and shift the methods that clients call by position. The other
    // interfaces follow the same pattern.
    ~IIviDriver() = default;
};

struct IIviDriverOperation : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000101");
    virtual HRESULT get_Cache(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_Cache(VARIANT_BOOL val) = 0;
    // Has no put method, and neither do LogicalName and IoResourceDescriptor, so a client cannot
    // alter these three through this interface.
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
    // Returns a single text per call, so a client collecting several records has to call
    // repeatedly.
    virtual HRESULT GetNextCoercionRecord(BSTR* val) = 0;

protected:
    ~IIviDriverOperation() = default;
};

// Base of IIviDriverIdentity with an id of its own. Its three methods take slots 3 to 5, which
// puts get_Identifier of the derived interface at slot 6; a method added here would move every
// slot of that interface.
struct IIviComponentIdentity : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000102");
    virtual HRESULT get_Description(BSTR* val) = 0;
    virtual HRESULT get_Revision(BSTR* val) = 0;
    virtual HRESULT get_Vendor(BSTR* val) = 0;

protected:
    ~IIviComponentIdentity() = default;
};

struct IIviDriverIdentity : IIviComponentIdentity {
    // Hides the id of IIviComponentIdentity. Without this line a request by this type's iid would
    // ask for the smaller base interface, and the caller would then use slots beyond those it
    // promises.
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
    // The HRESULT reports on the query itself, while the instrument's error travels in ErrorCode.
    // The core's ErrorQueryWorker produces the same pair: code 0 with the text of code 0 when no
    // entry is found, and 0x80047059 when a card's entry has no readable error_code.
    virtual HRESULT ErrorQuery(LONG* ErrorCode, BSTR* ErrorMessage) = 0;
    // Gives back no token, so pairing it with UnlockObject is up to the caller, on failure paths
    // as well.
    virtual HRESULT LockObject() = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT ResetWithDefaults() = 0;
    // A call that succeeds can still carry a failed test: the outcome is in TestResult, not in the
    // HRESULT.
    virtual HRESULT SelfTest(LONG* TestResult, BSTR* TestMessage) = 0;
    virtual HRESULT UnlockObject() = 0;

protected:
    ~IIviDriverUtility() = default;
};

// ---- Path --------------------------------------------------------------------------------------

struct IIviSwtchPath : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000110");
    // The answer comes through val, so a path that cannot be connected is not by itself a failed
    // HRESULT; check both.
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

// The same eight methods as IIviSwtchPath in another order. Slot 3 is WaitForDebounce here and
// CanConnect there, and Connect is slot 8 here and slot 4 there, so a pointer must be changed with
// QueryInterface and never by a reinterpreting cast.
struct IZeltoSwitchPath : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000210");
    virtual HRESULT WaitForDebounce(LONG MaxTimeMilliseconds) = 0;
    virtual HRESULT SetPath(BSTR PathList) = 0;
    virtual HRESULT GetPath(BSTR Channel1, BSTR Channel2, BSTR* val) = 0;
    virtual HRESULT DisconnectAll() = 0;
    virtual HRESULT Disconnect(BSTR Channel1, BSTR Channel2) = 0;
    virtual HRESULT Connect(BSTR Channel1, BSTR Channel2) = 0;
    // The enumeration type differs from the class version, so an object implementing both path
    // interfaces needs two overloads of CanConnect. The other seven signatures are identical, and
    // one override serves both interfaces.
    virtual HRESULT CanConnect(BSTR Channel1, BSTR Channel2, ZeltoSwitchPathCapabilityEnum* val) = 0;
    virtual HRESULT get_IsDebounced(VARIANT_BOOL* val) = 0;

protected:
    ~IZeltoSwitchPath() = default;
};

// ---- Scan --------------------------------------------------------------------------------------

// The product interface keeps its own member order; the class interface has the class standard's
// (alphabetical) order. Both must stay in these orders: clients call through the vtable.
struct IIviSwtchScan : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000111");
    virtual HRESULT Abort() = 0;
    virtual HRESULT get_AdvancedOutput(IviSwtchScanAdvancedOutputEnum* val) = 0;
    virtual HRESULT put_AdvancedOutput(IviSwtchScanAdvancedOutputEnum val) = 0;
    // Takes together the two values that put_List and put_Mode take one at a time;
    // ConfigureTrigger does the same for Delay, Input and AdvancedOutput.
    virtual HRESULT ConfigureList(BSTR List, IviSwtchScanModeEnum Mode) = 0;
    virtual HRESULT ConfigureTrigger(double ScanDelay, IviSwtchTriggerInputEnum TriggerInput,
                                     IviSwtchScanAdvancedOutputEnum AdvancedOutput) = 0;
    virtual HRESULT get_Continuous(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_Continuous(VARIANT_BOOL val) = 0;
    virtual HRESULT get_Delay(double* val) = 0;
    virtual HRESULT put_Delay(double val) = 0;
    virtual HRESULT Initiate() = 0;
    virtual HRESULT get_Input(IviSwtchTriggerInputEnum* val) = 0;
    virtual HRESULT put_Input(IviSwtchTriggerInputEnum val) = 0;
    virtual HRESULT get_IsScanning(VARIANT_BOOL* val) = 0;
    virtual HRESULT get_List(BSTR* val) = 0;
    virtual HRESULT put_List(BSTR val) = 0;
    virtual HRESULT get_Mode(IviSwtchScanModeEnum* val) = 0;
    virtual HRESULT put_Mode(IviSwtchScanModeEnum val) = 0;
    virtual HRESULT get_NumberOfColumns(LONG* val) = 0;
    virtual HRESULT get_NumberOfRows(LONG* val) = 0;
    virtual HRESULT SendSoftwareTrigger() = 0;
    // The limit is a whole number of milliseconds, whereas the scan delay above is a double; the
    // two are not interchangeable.
    virtual HRESULT WaitForScanComplete(LONG MaxTimeMilliseconds) = 0;

protected:
    ~IIviSwtchScan() = default;
};

// An object that also implements IIviSwtchScan must override the methods with enumeration
// parameters twice: ConfigureTrigger, ConfigureList and the accessors of AdvancedOutput, Input and
// Mode. Their parameter types differ, so they are separate overloads, and each must use the
// numbers of its own family. The remaining methods share one override.
struct IZeltoSwitchScan : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000211");
    virtual HRESULT WaitForScanComplete(LONG MaxTimeMilliseconds) = 0;
    virtual HRESULT SendSoftwareTrigger() = 0;
    virtual HRESULT Abort() = 0;
    virtual HRESULT Initiate() = 0;
    virtual HRESULT ConfigureTrigger(double ScanDelay, ZeltoSwitchTriggerInputEnum TriggerInput,
                                     ZeltoSwitchAdvancedOutputEnum AdvancedOutput) = 0;
    virtual HRESULT ConfigureList(BSTR List, ZeltoSwitchScanModeEnum Mode) = 0;
    virtual HRESULT get_IsScanning(VARIANT_BOOL* val) = 0;
    virtual HRESULT get_Continuous(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_Continuous(VARIANT_BOOL val) = 0;
    virtual HRESULT get_NumberOfColumns(LONG* val) = 0;
    virtual HRESULT get_NumberOfRows(LONG* val) = 0;
    virtual HRESULT get_AdvancedOutput(ZeltoSwitchAdvancedOutputEnum* val) = 0;
    virtual HRESULT put_AdvancedOutput(ZeltoSwitchAdvancedOutputEnum val) = 0;
    virtual HRESULT get_Delay(double* val) = 0;
    virtual HRESULT put_Delay(double val) = 0;
    virtual HRESULT get_Input(ZeltoSwitchTriggerInputEnum* val) = 0;
    virtual HRESULT put_Input(ZeltoSwitchTriggerInputEnum val) = 0;
    virtual HRESULT get_List(BSTR* val) = 0;
    virtual HRESULT put_List(BSTR val) = 0;
    virtual HRESULT get_Mode(ZeltoSwitchScanModeEnum* val) = 0;
    virtual HRESULT put_Mode(ZeltoSwitchScanModeEnum val) = 0;

protected:
    ~IZeltoSwitchScan() = default;
};

// ---- Channels ------------------------------------------------------------------------------------

template <class Tag> struct CharacteristicsMembers : IUnknown {
    // Tag is used by no member; it only makes the two instantiations distinct types, so that the
    // class and product interfaces do not share one base type. The signatures are the same in
    // both, so one override can serve both. Any change of order or content here alters the vtables
    // of both interfaces at once.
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
    // The one value here that is a LONG; the others are doubles, so a generic reader of these
    // properties needs a separate case.
    virtual HRESULT get_WireMode(LONG* val) = 0;

protected:
    ~CharacteristicsMembers() = default;
};

// The tag struct is declared inside the template argument and never defined, which is enough
// because nothing needs its size or members.
struct IIviSwtchCharacteristics : CharacteristicsMembers<struct IviSwtchCharacteristicsTag> {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000112");

protected:
    ~IIviSwtchCharacteristics() = default;
};

// Its slot layout equals that of IIviSwtchCharacteristics, unlike the path and scan pairs, but the
// types and ids remain separate and QueryInterface must be asked for the right one.
struct IZeltoSwitchCharacteristics : CharacteristicsMembers<struct ZeltoSwitchCharacteristicsTag> {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000212");

protected:
    ~IZeltoSwitchCharacteristics() = default;
};

// The class channel has the class standard's order, the product channel its own.
struct IIviSwtchChannel : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000113");
    // Slot 3 here, but slot 7 in IZeltoSwitchChannel. The two versions also return different
    // interface types, so an object with both channel interfaces needs both overloads.
    virtual HRESULT get_Characteristics(IIviSwtchCharacteristics** val) = 0;
    virtual HRESULT get_IsConfigurationChannel(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_IsConfigurationChannel(VARIANT_BOOL val) = 0;
    virtual HRESULT get_IsSourceChannel(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_IsSourceChannel(VARIANT_BOOL val) = 0;

protected:
    ~IIviSwtchChannel() = default;
};

struct IZeltoSwitchChannel : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000213");
    virtual HRESULT get_IsConfigurationChannel(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_IsConfigurationChannel(VARIANT_BOOL val) = 0;
    virtual HRESULT get_IsSourceChannel(VARIANT_BOOL* val) = 0;
    virtual HRESULT put_IsSourceChannel(VARIANT_BOOL val) = 0;
    virtual HRESULT get_Characteristics(IZeltoSwitchCharacteristics** val) = 0;

protected:
    ~IZeltoSwitchChannel() = default;
};

// ---- Parallel I/O ports and attenuators --------------------------------------------------------

struct IZeltoSwitchParallelIO : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000214");
    virtual HRESULT get_OutputEnableMask(LONG* val) = 0;
    virtual HRESULT put_OutputEnableMask(LONG val) = 0;
    virtual HRESULT get_Data(LONG* val) = 0;
    virtual HRESULT put_Data(LONG val) = 0;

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

// The product collections: Count, Item by name, Name by index; the item interface differs per
// collection.
template <class Item> struct CollectionMembers : IUnknown {
    // Items are fetched by name, not by index. To walk a collection, read the count, get the name
    // for an index, then pass that name to get_Item, freeing the name and releasing the item each
    // time.
    virtual HRESULT get_Count(LONG* val) = 0;
    virtual HRESULT get_Item(BSTR Name, Item** val) = 0;
    // get_Name and get_Count have the same signature for every Item. A class deriving directly
    // from two of these collections could give them only one shared override, and so one shared
    // count; separate objects or intermediate classes are needed to keep them apart.
    virtual HRESULT get_Name(LONG Index, BSTR* val) = 0;

protected:
    ~CollectionMembers() = default;
};

// The class collection puts Item first, as the class standard does.
struct IIviSwtchChannels : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000114");
    // Slot 3 here and slot 4 in the product collections, with Count the other way round. Calling
    // through the wrong interface would pass a name where a pointer to the count is expected.
    virtual HRESULT get_Item(BSTR Name, IIviSwtchChannel** val) = 0;
    virtual HRESULT get_Count(LONG* val) = 0;
    virtual HRESULT get_Name(LONG Index, BSTR* val) = 0;

protected:
    ~IIviSwtchChannels() = default;
};

struct IZeltoSwitchChannels : CollectionMembers<IZeltoSwitchChannel> {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000216");

protected:
    ~IZeltoSwitchChannels() = default;
};

// Reached through get_ParallelIOs of IZeltoSwitchInstrumentSpecific; the class family has no
// counterpart, and the same holds for the attenuators.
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
    // Starting the test, asking for its status and fetching the report are separate calls here,
    // whereas IIviDriverUtility::SelfTest returns result and message from one call.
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
    // Expects one of the values 1000 to 1003 of ZeltoSwitchDetectionEnum, not a zero-based index.
    virtual HRESULT put_Detection(ZeltoSwitchDetectionEnum val) = 0;
    virtual HRESULT get_CurrentStatus(LONG* val) = 0;
    virtual HRESULT get_LatchedStatus(LONG* val) = 0;

protected:
    ~IZeltoSwitchInstrumentSpecificFPOpen() = default;
};

struct IZeltoSwitchInstrumentSpecific : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F000021B");
    // By COM rules the returned array belongs to the caller, who releases it with
    // SafeArrayDestroy; read its bounds from the array instead of assuming that it starts at 0.
    // The same applies to GetRelayStates.
    virtual HRESULT GetOdometers(BSTR RelayNames, SAFEARRAY** OdometersArray) = 0;
    virtual HRESULT CloseRelays(BSTR RelayList) = 0;
    virtual HRESULT OpenRelays(BSTR RelayList) = 0;
    virtual HRESULT ExternalConnection(BSTR ChannelList1, BSTR ChannelList2) = 0;
    // The members come first and the list's name second. Both are BSTR, so the compiler accepts
    // them swapped. The name is what the matching Remove method takes, so the caller must keep it.
    virtual HRESULT AddPathLevelExcludeList(BSTR ExclusiveChannels, BSTR ExcludeListName) = 0;
    virtual HRESULT AddRelayLevelExcludeList(BSTR ExclusiveRelays, BSTR ExcludeListName) = 0;
    virtual HRESULT RemovePathLevelExcludeList(BSTR ExcludeListName) = 0;
    virtual HRESULT RemoveRelayLevelExcludeList(BSTR ExcludeListName) = 0;
    virtual HRESULT LoadState(LONG ID) = 0;
    virtual HRESULT OpenLogFile(BSTR FileName, BSTR AccessMode) = 0;
    virtual HRESULT CloseLogFile() = 0;
    // A range test from 600 to 603 misses Indeterminate, which is 1004. An open coil is answered
    // as CommandedOpen, 602, so a comparison with 600 never matches.
    virtual HRESULT GetRelayState(BSTR RelayName, ZeltoSwitchRelayStateEnum* val) = 0;
    virtual HRESULT GetRelayStates(BSTR RelayList, SAFEARRAY** States) = 0;
    // Hands out an object to Release, while get_ListOfParallelIOs returns a text to free; the
    // channel and attenuator lists are texts in the same way.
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
    // The six methods of IIviDriver end at slot 8, so this is slot 9. A method added to IIviDriver
    // would shift the properties of both roots.
    virtual HRESULT get_Channels(IZeltoSwitchChannels** val) = 0;
    virtual HRESULT get_Path(IZeltoSwitchPath** val) = 0;
    virtual HRESULT get_Scan(IZeltoSwitchScan** val) = 0;
    // Has no equivalent in IIviSwtch; a client holding the class root first asks it for
    // IZeltoSwitch with QueryInterface.
    virtual HRESULT get_InstrumentSpecific(IZeltoSwitchInstrumentSpecific** val) = 0;

protected:
    ~IZeltoSwitch() = default;
};

// Channels, Path and Scan sit in the same slots, 9 to 11, as in IZeltoSwitch but return class
// interfaces. Treating one root as the other would therefore appear to work until the first call
// through the returned pointer reached a differently ordered vtable.
struct IIviSwtch : IIviDriver {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000120");
    virtual HRESULT get_Channels(IIviSwtchChannels** val) = 0;
    virtual HRESULT get_Path(IIviSwtchPath** val) = 0;
    virtual HRESULT get_Scan(IIviSwtchScan** val) = 0;

protected:
    ~IIviSwtch() = default;
};
