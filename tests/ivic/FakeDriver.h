#pragma once
// A small stand-in for the COM driver object: enough of its interfaces to drive the IVI-C layer,
// with scripted failures that set COM error information as the real object does.
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "ZeltoSwitch.h"
#include "ZeltoSwitchInterfaces.h"
#include "platform/ComPtr.h"
#include "platform/ErrorInfo.h"

namespace ivic::test {

// Sets the thread's COM error text and returns hr, as a failing COM method does.
inline HRESULT comError(HRESULT hr, const std::string& text) {
    CComPtr<ICreateErrorInfo> create;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        CComBSTR description(text);
        create->SetDescription(description);
        CComPtr<IErrorInfo> info;
        if (SUCCEEDED(create->QueryInterface(&info))) SetErrorInfo(0, info);
    }
    return hr;
}

inline HRESULT putText(BSTR* out, const std::string& text) {
    *out = bstrFromUtf8(text);
    return S_OK;
}

template <class F, class...> struct FirstOf { using type = F; };

// Reference counting and QueryInterface over a list of interfaces the most derived class has.
template <class Self, class... Interfaces> class FakeObject : public Interfaces... {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (riid == IUnknown::iid)
            *object = static_cast<IUnknown*>(static_cast<typename FirstOf<Interfaces...>::type*>(this));
        ((riid == Interfaces::iid ? (*object = static_cast<Interfaces*>(this), 0) : 0), ...);
        if (*object == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete static_cast<Self*>(this);
        return left;
    }
    virtual ~FakeObject() = default;

private:
    std::atomic<ULONG> refs_{1};
};

struct FakeChannel : FakeObject<FakeChannel, IIviSwtchChannel, IZeltoSwitchChannel> {
    std::string name;
    VARIANT_BOOL isSource = VARIANT_FALSE;
    VARIANT_BOOL isConfiguration = VARIANT_FALSE;
    std::vector<std::string>* writes = nullptr;

    HRESULT get_Characteristics(IIviSwtchCharacteristics**) override { return E_NOTIMPL; }
    HRESULT get_Characteristics(IZeltoSwitchCharacteristics**) override { return E_NOTIMPL; }
    HRESULT get_IsConfigurationChannel(VARIANT_BOOL* v) override { return *v = isConfiguration, S_OK; }
    HRESULT put_IsConfigurationChannel(VARIANT_BOOL v) override {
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

struct FakeDriver : FakeObject<FakeDriver, IIviDriver, IIviDriverOperation, IIviDriverIdentity, IIviSwtchPath,
                               IIviSwtchScan, IIviSwtchChannels> {
    // What the driver was asked, and what it answers.
    static inline std::atomic<int> alive{0};
    bool initialized = false;
    std::string resource, options;
    VARIANT_BOOL idQuery = 0, reset = 0;
    HRESULT initializeResult = S_OK;
    int closes = 0;
    VARIANT_BOOL queryStatus = VARIANT_FALSE, simulate = VARIANT_TRUE;
    LONG scanMode = 0;
    VARIANT_BOOL continuous = VARIANT_FALSE;
    std::string scanList = "CH1->R1;CH2->R1";
    std::string path = "1!CH1->1!R1";
    std::map<std::string, FakeChannel*> channels;
    std::vector<std::string> channelWrites;

    FakeDriver() {
        ++alive;
        for (const char* n : {"CH1", "CH2", "CH3", "locked"}) {
            auto* c = new FakeChannel;
            c->name = n;
            c->writes = &channelWrites;
            channels[n] = c;
        }
    }
    ~FakeDriver() override {
        for (auto& [n, c] : channels)
            c->Release();
        --alive;
    }

    HRESULT notInitialized() {
        return comError(hresultFromBits(0x8004701D),
                        "ZeltoSwitch: A connection to the instrument has not been established.");
    }

    // IIviDriver
    HRESULT Initialize(BSTR r, VARIANT_BOOL id, VARIANT_BOOL rs, BSTR o) override {
        resource = bstrToUtf8(r);
        options = bstrToUtf8(o);
        idQuery = id;
        reset = rs;
        // A resource without slots fails as a simulated session without slots does.
        if (resource == "NOSLOTS") initializeResult = hresultFromBits(0x80044424);
        if (FAILED(initializeResult))
            return comError(initializeResult, "ZeltoSwitch: Must specify slot number(s) when simulating.");
        initialized = true;
        if (initializeResult != S_OK)
            return comError(initializeResult, "ZeltoSwitch: reset is not supported");
        return S_OK;
    }
    HRESULT Close() override {
        ++closes;
        if (!initialized) return notInitialized();
        initialized = false;
        return S_OK;
    }
    HRESULT get_DriverOperation(IIviDriverOperation** v) override {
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

    // IIviSwtchPath
    HRESULT CanConnect(BSTR c1, BSTR, LONG* v) override {
        if (bstrToUtf8(c1) == "nowhere")
            return comError(hresultFromBits(0x80044100),
                            "ZeltoSwitch: The instrument's configuration for Can Connect has the value First "
                            "channel unknown - there is no class compliant representation for it.");
        return *v = 1, S_OK;
    }
    HRESULT Connect(BSTR c1, BSTR c2) override {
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
    HRESULT ConfigureTrigger(double, LONG, LONG) override { return S_OK; }
    HRESULT ConfigureList(BSTR, LONG) override { return S_OK; }
    HRESULT get_IsScanning(VARIANT_BOOL* v) override { return *v = 1, S_OK; } // not VARIANT_TRUE
    HRESULT get_Continuous(VARIANT_BOOL* v) override { return *v = continuous, S_OK; }
    HRESULT put_Continuous(VARIANT_BOOL v) override { return continuous = v, S_OK; }
    HRESULT get_NumberOfColumns(LONG* v) override { return *v = 8, S_OK; }
    HRESULT get_NumberOfRows(LONG* v) override { return *v = 2, S_OK; }
    HRESULT get_AdvancedOutput(LONG* v) override { return *v = 0, S_OK; }
    HRESULT put_AdvancedOutput(LONG) override { return S_OK; }
    HRESULT get_Delay(double* v) override { return *v = 0.25, S_OK; }
    HRESULT put_Delay(double) override { return S_OK; }
    HRESULT get_Input(LONG* v) override { return *v = 1, S_OK; }
    HRESULT put_Input(LONG) override { return S_OK; }
    HRESULT get_List(BSTR* v) override { return putText(v, scanList); }
    HRESULT put_List(BSTR v) override { return scanList = bstrToUtf8(v), S_OK; }
    HRESULT get_Mode(LONG* v) override { return *v = scanMode, S_OK; }
    HRESULT put_Mode(LONG v) override { return scanMode = v, S_OK; }

    // IIviSwtchChannels
    HRESULT get_Count(LONG* v) override { return *v = static_cast<LONG>(channels.size()), S_OK; }
    HRESULT get_Item(BSTR name, IIviSwtchChannel** v) override {
        auto it = channels.find(bstrToUtf8(name));
        if (it == channels.end())
            return comError(hresultFromBits(0x80047020), "ZeltoSwitch: Unknown channel name.");
        it->second->AddRef();
        *v = it->second;
        return S_OK;
    }
    HRESULT get_Name(LONG index, BSTR* v) override {
        auto it = channels.begin();
        if (index < 1 || index > static_cast<LONG>(channels.size()))
            return comError(hresultFromBits(0x80047010), "ZeltoSwitch: bad index");
        std::advance(it, index - 1);
        return putText(v, it->first);
    }
};

} // namespace ivic::test
