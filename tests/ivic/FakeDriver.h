/*
 * Builds in-process COM objects with canned answers and puts them where a client will find them. A
 * test files a factory with DriverClassRegistration; creating the class then calls its Make
 * function and queries the object for the wanted interface. A FakeDriver answers the class
 * interfaces itself and passes two product interfaces to helper objects. Calls leave traces in
 * public fields, and a test scripts outcomes by setting fields such as initializeResult. The
 * objects share FakeObject's counting: they start with one reference and delete themselves at
 * zero, so they have to be made with new.
 */
#pragma once
// A small stand-in for the COM driver object: enough of its interfaces to drive the IVI-C layer,
// with scripted failures that set COM error information as the real object does.
#include <algorithm>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "ZeltoSwitch.h"
#include "ZeltoSwitchInterfaces.h"
#include "platform/Activation.h"
#include "platform/ComPtr.h"
#include "platform/ErrorInfo.h"
#include "platform/GlobalInterfaceTable.h"
#include "platform/SafeArray.h"

namespace ivic::test {

// Sets the thread's COM error text and returns hr, as a failing COM method does.
inline HRESULT comError(HRESULT hr, const std::string& text) {
    // Attaching the text is best effort: if a step here fails, the caller still gets hr, only
    // without the new description.
    CComPtr<ICreateErrorInfo> create;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        CComBSTR description(text);
        create->SetDescription(description);
        CComPtr<IErrorInfo> info;
        if (SUCCEEDED(create->QueryInterface(&info))) SetErrorInfo(0, info);
    }
    return hr;
}

// The string is newly made for the caller, who has to free it. The constant S_OK lets a getter
// store its text and return in one expression.
inline HRESULT putText(BSTR* out, const std::string& text) {
    *out = bstrFromUtf8(text);
    return S_OK;
}

// Names the first type of a pack. FakeObject needs it because an object with several interfaces
// holds several IUnknown bases, and a direct cast to IUnknown would be ambiguous.
template <class F, class...> struct FirstOf { using type = F; };

// Reference counting and QueryInterface over a list of interfaces the most derived class has.
template <class Self, class... Interfaces> class FakeObject : public Interfaces... {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        // COM compares objects by their IUnknown pointer, so the answer has to be the same one
        // each time; going through the first interface fixes which base that is.
        if (riid == IUnknown::iid)
            *object = static_cast<IUnknown*>(static_cast<typename FirstOf<Interfaces...>::type*>(this));
        ((riid == Interfaces::iid ? (*object = static_cast<Interfaces*>(this), 0) : 0), ...);
        // Only a match adds a reference. An unknown id leaves the caller with null and nothing to
        // release.
        if (*object == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The new count is kept in a local because the delete destroys refs_ before the return.
        // Deleting as Self runs the destructor of the most derived class.
        ULONG left = --refs_;
        if (left == 0) delete static_cast<Self*>(this);
        return left;
    }
    virtual ~FakeObject() = default;

private:
    // Starts at 1, the reference of whoever called new. That owner has to release it once the
    // object has been handed on.
    std::atomic<ULONG> refs_{1};
};

struct FakeChannel : FakeObject<FakeChannel, IIviSwtchChannel, IZeltoSwitchChannel> {
    std::string name;
    VARIANT_BOOL isSource = VARIANT_FALSE;
    VARIANT_BOOL isConfiguration = VARIANT_FALSE;
    // Not owned: FakeDriver points it at its channelWrites, so a channel may be written to only
    // while its driver lives. With null, writes are not recorded.
    std::vector<std::string>* writes = nullptr;

    HRESULT get_Characteristics(IIviSwtchCharacteristics**) override { return E_NOTIMPL; }
    HRESULT get_Characteristics(IZeltoSwitchCharacteristics**) override { return E_NOTIMPL; }
    HRESULT get_IsConfigurationChannel(VARIANT_BOOL* v) override { return *v = isConfiguration, S_OK; }
    HRESULT put_IsConfigurationChannel(VARIANT_BOOL v) override {
        // The refusal comes before the assignment and the log, so a failed write leaves no trace.
        // Only this property is locked; put_IsSourceChannel accepts the same channel.
        if (name == "locked") return comError(hresultFromBits(0x80042009), "ZeltoSwitch: locked channel");
        isConfiguration = v;
        if (writes) writes->push_back(name);
        return S_OK;
    }
    HRESULT get_IsSourceChannel(VARIANT_BOOL* v) override { return *v = isSource, S_OK; }
    HRESULT put_IsSourceChannel(VARIANT_BOOL v) override {
        isSource = v;
        if (writes) writes->push_back(name);
        return S_OK;
    }
};

// The product path interface has the class one's member names, so it lives on an object of its
// own here, answering in product values.
struct FakeProductPath : FakeObject<FakeProductPath, IZeltoSwitchPath> {
    HRESULT WaitForDebounce(LONG) override { return S_OK; }
    HRESULT SetPath(BSTR) override { return S_OK; }
    HRESULT GetPath(BSTR, BSTR, BSTR* v) override { return putText(v, "1!CH1->1!R1"); }
    HRESULT DisconnectAll() override { return S_OK; }
    HRESULT Disconnect(BSTR, BSTR) override { return S_OK; }
    HRESULT Connect(BSTR, BSTR) override { return S_OK; }
    // An unknown channel is an ordinary answer here, S_OK with its own enum value, whereas
    // FakeDriver's class version reports the same "nowhere" as an error.
    HRESULT CanConnect(BSTR c1, BSTR, ZeltoSwitchPathCapabilityEnum* v) override {
        *v = bstrToUtf8(c1) == "nowhere" ? ZeltoSwitchPathChannel1Unknown : ZeltoSwitchPathAvailable;
        return S_OK;
    }
    // The opposite of FakeDriver's class answer, which lets a test tell which of the two
    // interfaces was asked.
    HRESULT get_IsDebounced(VARIANT_BOOL* v) override { return *v = VARIANT_FALSE, S_OK; }
};

// Makes a zero-based array of 32-bit integers that the receiver has to destroy; {10, 20, 30} gives
// three elements at indexes 0 to 2.
inline SAFEARRAY* longArray(std::initializer_list<LONG> values) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
    void* data = nullptr;
    // Access locks the array and has to be paired with the unaccess below, since a locked array
    // can't be destroyed.
    SafeArrayAccessData(array, &data);
    std::copy(values.begin(), values.end(), static_cast<LONG*>(data));
    SafeArrayUnaccessData(array);
    return array;
}

// Relay states and odometers, for the array functions.
struct FakeInstrumentSpecific : FakeObject<FakeInstrumentSpecific, IZeltoSwitchInstrumentSpecific> {
    int odometerCalls = 0;
    LONG odometersPassedIn = -1; // elements of the array the caller's buffer became; -1: none

    // The array goes in and out. One passed in is measured, destroyed and replaced: a caller's 5
    // elements set odometersPassedIn to 5, and 3 elements come back. With null passed in,
    // odometersPassedIn keeps its earlier value.
    HRESULT GetOdometers(BSTR, SAFEARRAY** a) override {
        ++odometerCalls;
        if (*a != nullptr) {
            odometersPassedIn = static_cast<LONG>(safeArrayElementCount(*a));
            SafeArrayDestroy(*a);
        }
        *a = longArray({10, 20, 30});
        return S_OK;
    }
    HRESULT GetRelayStates(BSTR list, SAFEARRAY** a) override {
        // Unlike GetOdometers, this one takes no array from the caller: the pointer has to be null
        // on entry, and otherwise the array is left as it was and no error text is set.
        if (*a != nullptr) return E_INVALIDARG;
        if (bstrToUtf8(list).empty())
            return comError(hresultFromBits(0x80044417), "ZeltoSwitch: Unknown relay name.");
        *a = longArray({602, 603, 1004});
        return S_OK;
    }
    HRESULT GetRelayState(BSTR, ZeltoSwitchRelayStateEnum* v) override {
        return *v = ZeltoSwitchRelayStateCommandedClosed, S_OK;
    }
    HRESULT CloseRelays(BSTR) override { return S_OK; }
    HRESULT OpenRelays(BSTR) override { return S_OK; }
    HRESULT ExternalConnection(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT AddPathLevelExcludeList(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT AddRelayLevelExcludeList(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT RemovePathLevelExcludeList(BSTR) override { return E_NOTIMPL; }
    HRESULT RemoveRelayLevelExcludeList(BSTR) override { return E_NOTIMPL; }
    HRESULT LoadState(LONG) override { return E_NOTIMPL; }
    HRESULT OpenLogFile(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT CloseLogFile() override { return E_NOTIMPL; }
    HRESULT get_ParallelIOs(IZeltoSwitchParallelIOs**) override { return E_NOTIMPL; }
    HRESULT get_ListOfChannels(BSTR* v) override { return putText(v, "1!CH1,1!CH2"); }
    HRESULT get_ListOfParallelIOs(BSTR* v) override { return putText(v, ""); }
    HRESULT get_Attenuators(IZeltoSwitchAttenuators**) override { return E_NOTIMPL; }
    HRESULT get_ListOfAttenuators(BSTR* v) override { return putText(v, ""); }
    HRESULT get_VerifyRelayState(VARIANT_BOOL* v) override { return *v = VARIANT_FALSE, S_OK; }
    HRESULT put_VerifyRelayState(VARIANT_BOOL) override { return S_OK; }
    HRESULT get_SerialNumber(BSTR* v) override { return putText(v, "SN-0042"); }
    HRESULT get_ListOfRelays(BSTR* v) override { return putText(v, "1!K1,1!K2"); }
    HRESULT get_SelfTest(IZeltoSwitchInstrumentSpecificSelfTest**) override { return E_NOTIMPL; }
    HRESULT get_InstrumentHardwareRevision(BSTR* v) override { return putText(v, "{}"); }
    HRESULT get_FPOpen(IZeltoSwitchInstrumentSpecificFPOpen**) override { return E_NOTIMPL; }
};

struct FakeDriver : FakeObject<FakeDriver, IIviDriver, IIviDriverOperation, IIviDriverIdentity,
                               IIviDriverUtility, IIviSwtchPath, IIviSwtchScan, IIviSwtchChannels> {
    // What the driver was asked, and what it answers.
    static inline std::atomic<int> alive{0};
    // Like alive, it is shared by all FakeDriver objects and not reset here, so a test has to set
    // it back or compare against an earlier reading.
    static inline std::atomic<int> droppedInitialized{0}; // released without Close
    bool initialized = false;
    std::string resource, options;
    VARIANT_BOOL idQuery = 0, reset = 0;
    // Scripts Initialize. A failure code leaves the driver unopened; a success code other than
    // S_OK, such as S_FALSE, opens it and is returned with error text as a warning.
    HRESULT initializeResult = S_OK;
    int closes = 0;
    VARIANT_BOOL queryStatus = VARIANT_FALSE, simulate = VARIANT_TRUE;
    LONG scanMode = 0;
    VARIANT_BOOL continuous = VARIANT_FALSE;
    std::string scanList = "CH1->R1;CH2->R1";
    std::string path = "1!CH1->1!R1";
    // The map holds one reference to each channel, given back in the destructor. Its key order is
    // also the index order get_Name uses.
    std::map<std::string, FakeChannel*> channels;
    std::vector<std::string> channelWrites;
    int selfTests = 0;
    // Separate objects with counts of their own: a client holding one does not keep the driver
    // alive, and the driver's destructor gives up just its own reference.
    FakeProductPath* productPath = new FakeProductPath;
    FakeInstrumentSpecific* specific = new FakeInstrumentSpecific;

    // The two product interfaces are answered before the shared lookup, which knows only the bases
    // of FakeDriver. The pointer belongs to the helper, so querying it for a driver interface
    // gives E_NOINTERFACE.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IZeltoSwitchPath::iid) return productPath->QueryInterface(riid, object);
        if (riid == IZeltoSwitchInstrumentSpecific::iid) return specific->QueryInterface(riid, object);
        return FakeObject::QueryInterface(riid, object);
    }

    FakeDriver() {
        for (const char* n : {"CH1", "CH2", "CH3", "locked"}) {
            auto* c = new FakeChannel;
            c->name = n;
            c->writes = &channelWrites;
            channels[n] = c;
        }
        ++alive; // counted once made, so that a construction that ran out of memory leaves no count
    }
    ~FakeDriver() override {
        // Drops the driver's references only; a channel that a client still holds lives on until
        // that client releases it.
        for (auto& [n, c] : channels)
            c->Release();
        productPath->Release();
        specific->Release();
        // Close clears initialized, so a driver that is still open at this point was let go
        // without it.
        if (initialized) ++droppedInitialized;
        --alive;
    }

    // Shared by Close and the getters that need a connection, so that they fail with the same code
    // and text.
    HRESULT notInitialized() {
        return comError(hresultFromBits(0x8004701D),
                        "ZeltoSwitch: A connection to the instrument has not been established.");
    }

    // IIviDriver
    HRESULT Initialize(BSTR r, VARIANT_BOOL id, VARIANT_BOOL rs, BSTR o) override {
        // The arguments are recorded before any failure, so a test can read what was passed even
        // when the call is refused.
        resource = bstrToUtf8(r);
        options = bstrToUtf8(o);
        idQuery = id;
        reset = rs;
        // A resource without slots fails as a simulated session without slots does.
        if (resource == "NOSLOTS") initializeResult = hresultFromBits(0x80044424);
        // FAILED looks only at the sign, so warnings pass this check and go on to open the driver.
        // A failure returns before initialized is set.
        if (FAILED(initializeResult))
            return comError(initializeResult, "ZeltoSwitch: Must specify slot number(s) when simulating.");
        initialized = true;
        if (initializeResult != S_OK)
            return comError(initializeResult, "ZeltoSwitch: reset is not supported");
        return S_OK;
    }
    HRESULT Close() override {
        // Counts attempts, not successes: closing an open driver twice leaves closes at 2, and the
        // second call returns the error of notInitialized.
        ++closes;
        if (!initialized) return notInitialized();
        initialized = false;
        return S_OK;
    }
    HRESULT get_DriverOperation(IIviDriverOperation** v) override {
        // Going through QueryInterface adds the reference that the caller has to release.
        return QueryInterface(IIviDriverOperation::iid, reinterpret_cast<void**>(v));
    }
    HRESULT get_Identity(IIviDriverIdentity** v) override {
        return QueryInterface(IIviDriverIdentity::iid, reinterpret_cast<void**>(v));
    }
    HRESULT get_Utility(IIviDriverUtility**) override { return E_NOTIMPL; }
    HRESULT get_Initialized(VARIANT_BOOL* v) override {
        return *v = initialized ? VARIANT_TRUE : VARIANT_FALSE, S_OK;
    }

    // IIviDriverOperation
    HRESULT get_Cache(VARIANT_BOOL* v) override { return *v = VARIANT_TRUE, S_OK; }
    HRESULT put_Cache(VARIANT_BOOL) override { return S_OK; }
    HRESULT get_DriverSetup(BSTR* v) override { return putText(v, "Model=mux"); }
    HRESULT get_InterchangeCheck(VARIANT_BOOL* v) override { return *v = VARIANT_FALSE, S_OK; }
    HRESULT put_InterchangeCheck(VARIANT_BOOL) override { return S_OK; }
    HRESULT get_LogicalName(BSTR* v) override { return putText(v, ""); }
    HRESULT get_IoResourceDescriptor(BSTR* v) override {
        // The value exists only between a successful Initialize and Close; outside that span the
        // caller gets an error and no string.
        return initialized ? putText(v, resource) : notInitialized();
    }
    HRESULT get_QueryInstrumentStatus(VARIANT_BOOL* v) override { return *v = queryStatus, S_OK; }
    HRESULT put_QueryInstrumentStatus(VARIANT_BOOL v) override { return queryStatus = v, S_OK; }
    HRESULT get_RangeCheck(VARIANT_BOOL* v) override { return *v = VARIANT_TRUE, S_OK; }
    HRESULT put_RangeCheck(VARIANT_BOOL) override { return S_OK; }
    HRESULT get_RecordCoercions(VARIANT_BOOL* v) override { return *v = VARIANT_FALSE, S_OK; }
    HRESULT put_RecordCoercions(VARIANT_BOOL) override { return S_OK; }
    HRESULT get_Simulate(VARIANT_BOOL* v) override { return *v = simulate, S_OK; }
    HRESULT put_Simulate(VARIANT_BOOL) override {
        // Refuses whatever the value, even the current one. A test that wants another state sets
        // the simulate field directly.
        return comError(hresultFromBits(0x80047062), "ZeltoSwitch: The simulation state cannot be changed.");
    }
    HRESULT InvalidateAllAttributes() override { return S_OK; }
    HRESULT ClearInterchangeWarnings() override { return S_OK; }
    HRESULT GetNextInterchangeWarning(BSTR* v) override { return putText(v, ""); }
    HRESULT ResetInterchangeCheck() override { return S_OK; }
    HRESULT GetNextCoercionRecord(BSTR* v) override { return putText(v, ""); }

    // IIviDriverIdentity
    HRESULT get_Description(BSTR* v) override {
        return putText(v, "Software driver for Orv Switching instruments");
    }
    HRESULT get_Revision(BSTR* v) override { return putText(v, "4.3.1.0"); }
    HRESULT get_Vendor(BSTR* v) override { return putText(v, "Orv Instruments Corporation"); }
    HRESULT get_Identifier(BSTR* v) override { return putText(v, "ZeltoSwitch"); }
    HRESULT get_InstrumentManufacturer(BSTR* v) override {
        // Facts about the instrument need a connection, while those about the driver, such as
        // get_Revision, are answered before Initialize too.
        return initialized ? putText(v, "Orv") : notInitialized();
    }
    HRESULT get_InstrumentModel(BSTR* v) override {
        return initialized ? putText(v, "Lurak") : notInitialized();
    }
    HRESULT get_InstrumentFirmwareRevision(BSTR* v) override {
        return initialized ? putText(v, "{\"103\": \"1.2.3\"}") : notInitialized();
    }
    HRESULT get_SupportedInstrumentModels(BSTR* v) override { return putText(v, "Pelgo,Lurak"); }
    HRESULT get_GroupCapabilities(BSTR* v) override {
        return putText(v, "IviSwtchBase,IviSwtchScanner,IviSwtchSoftwareTrigger");
    }
    HRESULT get_SpecificationMajorVersion(LONG* v) override { return *v = 3, S_OK; }
    HRESULT get_SpecificationMinorVersion(LONG* v) override { return *v = 0, S_OK; }

    // IIviDriverUtility: a test result beyond 16 bits and a message beyond 255 characters
    HRESULT Disable() override { return S_OK; }
    HRESULT ErrorQuery(LONG* code, BSTR* message) override {
        *code = 0;
        return putText(message, "No error.");
    }
    HRESULT LockObject() override { return S_OK; }
    HRESULT Reset() override { return S_OK; }
    HRESULT ResetWithDefaults() override { return S_OK; }
    // 0x10002 is 65538, and cutting it to 16 bits would leave 2, so a caller that narrows the
    // result carelessly shows up. The 300 characters do the same for a 256-byte buffer.
    HRESULT SelfTest(LONG* result, BSTR* message) override {
        ++selfTests;
        *result = 0x10002;
        return putText(message, std::string(300, 'm'));
    }
    HRESULT UnlockObject() override { return S_OK; }

    // IIviSwtchPath
    HRESULT CanConnect(BSTR c1, BSTR, IviSwtchPathCapabilityEnum* v) override {
        // On this path the output value is not written, so a caller has to look at the HRESULT
        // first.
        if (bstrToUtf8(c1) == "nowhere")
            return comError(hresultFromBits(0x80044100),
                            "ZeltoSwitch: The instrument's configuration for Can Connect has the value First "
                            "channel unknown - there is no class compliant representation for it.");
        return *v = IviSwtchPathAvailable, S_OK;
    }
    HRESULT Connect(BSTR c1, BSTR c2) override {
        // Compares the names as exact text. No connection is remembered, so GetPath goes on
        // returning the path field whatever was connected.
        if (bstrToUtf8(c1) == bstrToUtf8(c2))
            return comError(hresultFromBits(0x80042015),
                            "ZeltoSwitch: A channel cannot be connected to itself.");
        return S_OK;
    }
    HRESULT Disconnect(BSTR, BSTR) override { return S_OK; }
    HRESULT DisconnectAll() override { return S_OK; }
    HRESULT GetPath(BSTR, BSTR, BSTR* v) override { return putText(v, path); }
    HRESULT get_IsDebounced(VARIANT_BOOL* v) override { return *v = VARIANT_TRUE, S_OK; }
    HRESULT SetPath(BSTR) override { return S_OK; }
    HRESULT WaitForDebounce(LONG) override { return S_OK; }

    // IIviSwtchScan
    HRESULT WaitForScanComplete(LONG) override { return S_OK; }
    HRESULT SendSoftwareTrigger() override { return S_OK; }
    HRESULT Abort() override { return S_OK; }
    HRESULT Initiate() override { return S_OK; }
    HRESULT ConfigureTrigger(double, IviSwtchTriggerInputEnum, IviSwtchScanAdvancedOutputEnum) override {
        return S_OK;
    }
    HRESULT ConfigureList(BSTR, IviSwtchScanModeEnum) override { return S_OK; }
    // VARIANT_TRUE is -1, so a caller that compares with it would read this 1 as false; testing
    // for nonzero gets it right.
    HRESULT get_IsScanning(VARIANT_BOOL* v) override { return *v = 1, S_OK; } // not VARIANT_TRUE
    HRESULT get_Continuous(VARIANT_BOOL* v) override { return *v = continuous, S_OK; }
    HRESULT put_Continuous(VARIANT_BOOL v) override { return continuous = v, S_OK; }
    HRESULT get_NumberOfColumns(LONG* v) override { return *v = 8, S_OK; }
    HRESULT get_NumberOfRows(LONG* v) override { return *v = 2, S_OK; }
    HRESULT get_AdvancedOutput(IviSwtchScanAdvancedOutputEnum* v) override {
        return *v = IviSwtchScanAdvancedOutputNone, S_OK;
    }
    HRESULT put_AdvancedOutput(IviSwtchScanAdvancedOutputEnum) override { return S_OK; }
    HRESULT get_Delay(double* v) override { return *v = 0.25, S_OK; }
    HRESULT put_Delay(double) override { return S_OK; }
    HRESULT get_Input(IviSwtchTriggerInputEnum* v) override {
        return *v = IviSwtchTriggerInputImmediate, S_OK;
    }
    HRESULT put_Input(IviSwtchTriggerInputEnum) override { return S_OK; }
    HRESULT get_List(BSTR* v) override { return putText(v, scanList); }
    // Stores the text for get_List to return. ConfigureList takes a list too but keeps nothing, so
    // only this setter changes what is read back.
    HRESULT put_List(BSTR v) override { return scanList = bstrToUtf8(v), S_OK; }
    HRESULT get_Mode(IviSwtchScanModeEnum* v) override {
        // The mode is kept as a LONG, and an integer doesn't turn into an enum without a cast.
        return *v = static_cast<IviSwtchScanModeEnum>(scanMode), S_OK;
    }
    HRESULT put_Mode(IviSwtchScanModeEnum v) override { return scanMode = v, S_OK; }

    // IIviSwtchChannels
    HRESULT get_Count(LONG* v) override { return *v = static_cast<LONG>(channels.size()), S_OK; }
    HRESULT get_Item(BSTR name, IIviSwtchChannel** v) override {
        auto it = channels.find(bstrToUtf8(name));
        if (it == channels.end())
            return comError(hresultFromBits(0x80047020), "ZeltoSwitch: Unknown channel name.");
        // The map keeps its own reference, so the caller needs another one to release. Without it,
        // the caller's Release would destroy a channel the driver still uses.
        it->second->AddRef();
        *v = it->second;
        return S_OK;
    }
    HRESULT get_Name(LONG index, BSTR* v) override {
        auto it = channels.begin();
        // Indexes start at 1. With the four channels made in the constructor, 1 gives CH1 and 4
        // gives locked, since capitals sort before small letters; 0 and 5 are refused before
        // std::advance could leave the map.
        if (index < 1 || index > static_cast<LONG>(channels.size()))
            return comError(hresultFromBits(0x80047010), "ZeltoSwitch: bad index");
        std::advance(it, index - 1);
        return putText(v, it->first);
    }
};

// Files a class factory under a class id for as long as it lives, shadowing what the process had
// under that id. `make` returning null makes the creation fail.
class ClassRegistration {
public:
    using Make = std::function<IUnknown*()>;

    ClassRegistration(REFCLSID clsid, Make make) {
        auto* factory = new Factory;
        factory->make = std::move(make);
        // Multiple use lets one registration serve any number of creations, each of which calls
        // make again.
        CoRegisterClassObject(clsid, static_cast<IClassFactory*>(factory), CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &cookie_);
        // The registration holds its own reference, so this gives up the one from new and leaves
        // the factory to die when it is revoked.
        factory->Release();
    }
    // A copy would hold the same cookie, and the two destructors would revoke it twice.
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;
    ~ClassRegistration() { CoRevokeClassObject(cookie_); }

private:
    struct Factory : FakeObject<Factory, IClassFactory> {
        Make make;
        HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
            *object = nullptr;
            // A non-null outer asks for aggregation, where the object would share the identity of
            // another. FakeObject has no support for that.
            if (outer != nullptr) return CLASS_E_NOAGGREGATION;
            // make has to return a pointer that carries one reference, which is used up here.
            IUnknown* made = make();
            if (made == nullptr) return E_FAIL;
            HRESULT hr = made->QueryInterface(riid, object);
            // For a fresh object the count goes 1, 2, 1 when the query succeeds and the client
            // keeps the last reference. When it fails, the count goes from 1 to 0 and the object
            // is destroyed.
            made->Release();
            return hr;
        }
        HRESULT LockServer(BOOL) override { return S_OK; }
    };
    DWORD cookie_ = 0;
};

// The driver class made of fakes.
struct DriverClassRegistration : ClassRegistration {
    // For a FakeDriver, make has to cast to one of its interfaces before IUnknown, as the direct
    // conversion is ambiguous.
    explicit DriverClassRegistration(Make make) : ClassRegistration(CLSID_ZeltoSwitch, std::move(make)) {}
};

// A global interface table that passes every call to the process's own, except the one it is told
// to fail.
struct FailingTable : FakeObject<FailingTable, IGlobalInterfaceTable> {
    enum class Fail { Register, Revoke, Get } fail;
    explicit FailingTable(Fail f) : fail(f) {}
    // Fetched anew for each forwarded call, so the wrapper keeps no reference to the process's
    // table between calls.
    CComPtr<IGlobalInterfaceTable> real() {
        CComPtr<IGlobalInterfaceTable> table;
        getGlobalInterfaceTable(IGlobalInterfaceTable::iid, reinterpret_cast<void**>(&table));
        return table;
    }
    HRESULT RegisterInterfaceInGlobal(IUnknown* unknown, REFIID riid, DWORD* cookie) override {
        // The failure is decided before forwarding, so nothing is registered and the cookie is
        // left unwritten.
        return fail == Fail::Register ? E_FAIL : real()->RegisterInterfaceInGlobal(unknown, riid, cookie);
    }
    HRESULT RevokeInterfaceFromGlobal(DWORD cookie) override {
        HRESULT hr = real()->RevokeInterfaceFromGlobal(cookie);
        return fail == Fail::Revoke ? E_FAIL : hr; // revoked all the same, so nothing stays behind
    }
    HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void** object) override {
        // Fails without asking the real table, so the registration stays in place and still has to
        // be revoked.
        return fail == Fail::Get ? E_FAIL : real()->GetInterfaceFromGlobal(cookie, riid, object);
    }
};

} // namespace ivic::test
