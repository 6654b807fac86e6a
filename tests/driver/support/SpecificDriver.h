/*
 * Builds a small COM driver object for tests out of the framework's base class, three interface
 * bodies and a core it owns. Open stores the core's option string and calls the framework's
 * Initialize; InitializeIO passes that string to the core, and CloseIO closes it. The hook
 * overrides give the interface bodies their node and the core's instrument-specific part, and turn
 * core exceptions into reported HRESULTs. The core exists from OnFinalConstruct to OnFinalRelease.
 * The holder keeps one reference and closes the driver before giving it up.
 */
#pragma once
// A driver object on the framework that carries only the instrument-specific, self-test and
// front-panel-open interfaces with their real bodies and hooks over a real core, opened by
// Initialize with the option string it is given. It counts the hook calls of the cached getters.
#include <memory>
#include <string>

#include "driver/InstrumentSpecificBodies.h"
#include "framework/errors/CZeltoSwitchErrorReporter.h"
#include "framework/tree/DriverObject.h"
#include "switch/driver/LibSwitch.h"

namespace drvtest {

inline constexpr CLSID kSpecificDriverClsid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F00000F1");

class SpecificDriver : public framework::_Driver<SpecificDriver>,
                       public driver::__IZeltoSwitchInstrumentSpecific<SpecificDriver>,
                       public driver::__IZeltoSwitchInstrumentSpecificSelfTest<SpecificDriver>,
                       public driver::__IZeltoSwitchInstrumentSpecificFPOpen<SpecificDriver>,
                       public driver::InstrumentSpecificHooks {
public:
    static std::span<const QITableEntry> interfaceTable() {
        return comInterfaces<SpecificDriver, IZeltoSwitchInstrumentSpecific,
                             IZeltoSwitchInstrumentSpecificSelfTest, IZeltoSwitchInstrumentSpecificFPOpen>();
    }

    HRESULT OnFinalConstruct() override {
        SetErrorReporter(std::make_unique<framework::CZeltoSwitchErrorReporter>(kSpecificDriverClsid,
                                                                                GetCallContextProvider()));
        core.reset(LibSwitch::Create());
        return S_OK;
    }
    void OnFinalRelease() override { core.reset(); }
    HRESULT OnInitialize() override { return S_OK; }
    HRESULT OnClose() override { return S_OK; }
    std::string GetClassName() override { return "ZeltoSwitch"; }
    const framework::RepCapTableEntry* const* GetRepCapTable() override {
        static const framework::RepCapTableEntry* const none[] = {nullptr};
        return none;
    }
    HRESULT InitializeIO() override {
        // Passes coreOptions rather than the framework's own option string, so a test can set the
        // two apart.
        return callCore([&] { core->Initialize(GetIoResourceDescriptor(), false, false, coreOptions); });
    }
    HRESULT CloseIO() override {
        return callCore([&] { core->Close(); });
    }

    framework::CNode& HookNode() override { return *this; }
    LibSwitchInstrumentSpecific* HookInstrumentSpecific() override { return core->InstrumentSpecific; }
    HRESULT ReportCoreException(const Wardek::ZeltoException& e) override {
        return GetErrorReporter()->ReportHResult(e.code(), "ZeltoSwitch: " + e.text());
    }
    // Counts and then runs the normal hook. A read answered from the cache does not come here, so
    // an unchanged count shows a cache hit.
    HRESULT IZeltoSwitchInstrumentSpecific_get_ListOfChannels(BSTR* val) override {
        ++listHookCalls;
        return InstrumentSpecificHooks::IZeltoSwitchInstrumentSpecific_get_ListOfChannels(val);
    }

    // Opens the driver through the framework's Initialize; the core receives `options`.
    HRESULT Open(const std::string& resource, const std::string& frameworkOptions, std::string options) {
        // Has to be stored before Initialize, since InitializeIO reads it during that call.
        coreOptions = std::move(options);
        return Initialize(&resource, false, false, frameworkOptions);
    }

    std::unique_ptr<LibSwitch> core;
    std::string coreOptions;
    int listHookCalls = 0;
};

// One driver object, released at the end of the test.
struct SpecificDriverHolder {
    SpecificDriverHolder() {
        CComObject<SpecificDriver>* made = nullptr;
        if (SUCCEEDED(CComObject<SpecificDriver>::CreateInstance(&made))) {
            // CreateInstance returns an object with no reference yet, as in ATL, so the holder
            // takes the first one; if creation fails, object stays null.
            made->AddRef();
            object = made;
        }
    }
    ~SpecificDriverHolder() {
        if (object) {
            object->Close();
            // The object has several interface bases, so the cast picks the one whose Release is
            // called.
            static_cast<IZeltoSwitchInstrumentSpecific*>(object)->Release();
        }
    }
    // A copy would release the same reference twice.
    SpecificDriverHolder(const SpecificDriverHolder&) = delete;
    SpecificDriverHolder& operator=(const SpecificDriverHolder&) = delete;

    // Gives null if creation failed, so a test has to check object before using this.
    SpecificDriver* operator->() { return object; }
    IZeltoSwitchInstrumentSpecific* specific() { return object; }
    IZeltoSwitchInstrumentSpecificSelfTest* selfTest() { return object; }
    IZeltoSwitchInstrumentSpecificFPOpen* fpOpen() { return object; }

    SpecificDriver* object = nullptr;
};

} // namespace drvtest
