#pragma once
// A small driver on the framework: two repeated-capability classes, hooks that log their calls
// in order and fail on request, and a live-object count that shows leaks.
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/tree/DriverObject.h"
#include "platform/Bstr.h"
#include "platform/SafeArray.h"

namespace fwtest {

using namespace framework;

inline std::atomic<int> liveNodes{0};
inline constexpr CLSID kTestDriverClsid = makeGuid("5A0C2E41-7B1D-4C8E-9F21-3D4E5F607182");

// Counts the live nodes of the tests, so that a test can show it leaked none.
struct LiveCount {
    LiveCount() { ++liveNodes; }
    ~LiveCount() { --liveNodes; }
};

class TestDriver;

class TestChannel : public _RepCap<TestChannel>, LiveCount {
public:
    static std::span<const QITableEntry> interfaceTable() {
        return comInterfaces<TestChannel, ISupportErrorInfo>();
    }
    void SetClass(std::string cls) { cls_ = std::move(cls); }
    HRESULT OnInitialize() override;
    HRESULT OnClose() override;
    std::string GetClassName() override { return cls_; }
    const RepCapTableEntry* const* GetRepCapTable() override {
        static const RepCapTableEntry* const empty[] = {nullptr};
        return empty;
    }

private:
    std::string cls_;
};

class TestDriver : public _Driver<TestDriver>, LiveCount {
public:
    TestDriver();
    static std::span<const QITableEntry> interfaceTable() {
        return comInterfaces<TestDriver, ISupportErrorInfo, IProvideClassInfo>();
    }

    HRESULT OnFinalConstruct() override;
    void OnFinalRelease() override {
        log("FinalRelease");
        if (onFinalRelease) onFinalRelease();
    }
    std::function<void()> onFinalRelease;
    HRESULT OnInitialize() override { return log("OnInitialize"); }
    HRESULT OnClose() override { return log("OnClose"); }
    HRESULT InitializeIO() override { return log("InitializeIO"); }
    HRESULT IdentifyInstrument() override { return log("IdentifyInstrument"); }
    HRESULT CloseIO() override { return log("CloseIO"); }
    HRESULT ClearInstrumentStatus() override { return log("ClearInstrumentStatus"); }
    HRESULT ResetThroughInterface() override; // the Reset method body, as the product calls it
    std::string GetClassName() override { return "TestDriver"; }
    const RepCapTableEntry* const* GetRepCapTable() override;
    HRESULT GetRepCapPhysicalNames(const std::string& className, std::vector<std::string>& out) override;
    bool InstrumentSupported() override { return supported; }
    HRESULT CreateConfigStore(std::shared_ptr<IIviConfigStore>& out) override {
        if (machineStore) return CDriver::CreateConfigStore(out);
        out = store;
        return store ? S_OK : static_cast<HRESULT>(0x80040154u);
    }

    // COM methods of the test driver, each a generated-style body around a hook.
    HRESULT get_Initialized(VARIANT_BOOL* val);
    HRESULT get_NumberOfRows(LONG* val);
    HRESULT get_ListOfChannels(BSTR* val);
    HRESULT get_VerifyRelayState(VARIANT_BOOL* val);
    HRESULT put_VerifyRelayState(VARIANT_BOOL val);
    HRESULT get_SerialNumber(BSTR* val);
    HRESULT ClassConnect(BSTR channel1, BSTR channel2); // forwards to ProductConnect
    HRESULT ProductConnect(BSTR channel1, BSTR channel2);
    HRESULT GetRelayStates(BSTR relays, SAFEARRAY** states);
    HRESULT Throw(bool outOfMemory);
    HRESULT CloseMethod(); // Close through its method body, as a client calls it
    std::string TraceFolder() override { return traceFolder.empty() ? CDriver::TraceFolder() : traceFolder; }
    std::string traceFolder;

    // What the hooks answer, and how often they ran.
    LONG rows = 4;
    std::string listOfChannels = "ch1,ch2";
    std::string serialNumber = "SN-1";
    VARIANT_BOOL verify = VARIANT_FALSE;
    HRESULT hookResult = S_OK;
    int hookCalls = 0;
    std::function<void()> duringConnect; // runs inside the Connect hook
    std::vector<LONG> relayStates{600, 601};

    // Logs the step and returns the failure set for it, if any.
    HRESULT log(const std::string& step) {
        calls.push_back(step);
        auto it = failAt.find(step);
        return it == failAt.end() ? S_OK : it->second;
    }

    std::vector<std::string> calls;
    std::map<std::string, HRESULT> failAt;
    std::map<std::string, std::vector<std::string>> names; // dynamic names by class
    std::set<std::string> failNamesOf;                     // classes whose name query fails
    bool supported = true;
    bool failCreate = false;
    std::shared_ptr<IIviConfigStore> store;
    bool machineStore = false; // read the store file under the IVI root folder instead
};

// Creates a driver the way the class factory does: referenced once, final construction run.
CComObject<TestDriver>* CreateTestDriver();

} // namespace fwtest
