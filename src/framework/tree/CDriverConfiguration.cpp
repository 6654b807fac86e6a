// The configuration step of Initialize: the IVI configuration store first, the option string last.
#include <cstdio>
#include <string>

#include "framework/config/IviRoot.h"
#include "framework/config/XmlConfigStore.h"
#include "framework/text/AsciiText.h"
#include "framework/tree/CDriver.h"

namespace framework {
namespace {

constexpr int kUnrecoverableFailure = 2, kInvalidFileFormat = 25;
constexpr const char* kInitialSettings = "Configurable Initial Settings";

// Ends the enclosing function with the HRESULT of a failing store call.
#define RETURN_IF_FAILED(call)                                                                               \
    do {                                                                                                     \
        if (HRESULT hr_ = (call); FAILED(hr_)) return hr_;                                                   \
    } while (false)

// The result is S_OK in every case; the caller learns from a null `session` that the name is not a
// session of the store, and then takes it as a resource descriptor.
HRESULT findDriverSession(IIviConfigStore& store, const std::string& name,
                          std::shared_ptr<IIviDriverSession>& session) {
    session.reset();
    if (FAILED(store.GetDriverSession(name, session))) session.reset(); // no such session is no error
    return S_OK;
}

// A failing lookup gives null, which InitializeConfiguration turns into message 2.
std::shared_ptr<IIviSoftwareModule> findSoftwareModule(IIviConfigStore& store, const std::string& name) {
    std::shared_ptr<IIviSoftwareModule> module;
    if (FAILED(store.SoftwareModule(name, module))) module.reset();
    return module;
}

// The "Configurable Initial Settings" structure of a session or module, or null without error.
std::shared_ptr<IIviStructure> initialSettingsOf(IIviComponentOwner& owner) {
    std::shared_ptr<IIviDataComponent> component;
    if (FAILED(owner.DataComponentByName(kInitialSettings, component)) || !component) return nullptr;
    return component->AsStructure();
}

} // namespace

HRESULT CDriver::CreateConfigStore(std::shared_ptr<IIviConfigStore>& store) {
    // The output stays null until the file has been read, so a failure never hands out a
    // half-loaded store.
    store.reset();
    auto candidate = std::make_shared<XmlConfigStore>(ConfigStoreLocation(IviStandardRootDir()));
    std::string location;
    // The master location is asked for only when the process has no default of its own, whether
    // that call fails or gives an empty text.
    if (FAILED(candidate->ProcessDefaultLocation(location)) || location.empty())
        if (HRESULT hr = candidate->MasterLocation(location); FAILED(hr)) return hr;
    if (HRESULT hr = candidate->Deserialize(location); FAILED(hr)) {
        if (hr == kConfigStoreRefused)
            return ReportErrorEx(kInvalidFileFormat, "The IVI Configuration Store " + location +
                                                         " nests its elements deeper than " +
                                                         std::to_string(kMaxConfigStoreDepth) + " levels.");
        return hr; // no file: no store
    }
    store = std::move(candidate);
    return S_OK;
}

// Fills the session's strings, flags and tables in one of three ways. Without a store, the
// resource name is the I/O descriptor and only the option string counts. With a session of that
// name, the session supplies the descriptor, flags and settings. With a store but no such session,
// the name is again the descriptor, and the settings come from the software module named by
// iviCPrefix.
HRESULT CDriver::InitializeConfiguration(const std::string& resourceName, const std::string& optionString) {
    optionString_ = optionString;
    logicalName_.clear();
    ioResourceDescriptor_.clear();
    initOptions_.clear();
    driverSetupOptions_.clear();
    initialSettings_.clear();
    virtualNames_.clear();
    physicalToVirtual_.clear();
    // Defaults come first, then the store's values, then the option string, so a later source
    // overrides an earlier one.
    resetFlags();

    bool endsAtOnce = false; // a session whose module cannot be read skips the final step
    // A lambda, so that an early return on failure leaves only these steps: the default model and
    // the snapshot of the options below are still set, unless endsAtOnce says otherwise.
    auto step = [&]() -> HRESULT {
        std::shared_ptr<IIviConfigStore> store;
        const HRESULT created = CreateConfigStore(store);
        if (created == kConfigStoreRefused) return created; // there, but hostile: no session on it
        if (FAILED(created) || !store) {
            ioResourceDescriptor_ = resourceName;
            return ProcessOptionString(optionString);
        }
        std::shared_ptr<IIviDriverSession> session;
        findDriverSession(*store, resourceName, session);
        if (session) {
            logicalName_ = resourceName;
            RETURN_IF_FAILED(LoadDriverConfiguration(session.get()));
            RETURN_IF_FAILED(LoadDriverConfigurationSettings(session.get()));
            // Processed after everything the session supplies, as text in the client's call must
            // be able to override the store.
            RETURN_IF_FAILED(ProcessOptionString(optionString));
            std::shared_ptr<IIviSoftwareModule> module;
            if (HRESULT hr = session->SoftwareModule(module); FAILED(hr)) {
                endsAtOnce = true;
                return hr;
            }
            // A session without a module is accepted and simply adds no names. The module's own
            // initial settings are not read on this path, only the session's.
            return module ? LoadSoftwareModuleNames(*module) : S_OK;
        }
        ioResourceDescriptor_ = resourceName;
        std::shared_ptr<IIviSoftwareModule> module = findSoftwareModule(*store, iviCPrefix);
        if (!module)
            return ReportErrorEx(kUnrecoverableFailure,
                                 "Software module could not be loaded from the IVI Configuration Store.");
        RETURN_IF_FAILED(LoadConfigurableInitialSettings(module.get()));
        RETURN_IF_FAILED(ProcessOptionString(optionString));
        return LoadSoftwareModuleNames(*module);
    };
    HRESULT hr = step();
    if (endsAtOnce) return hr;
    // There is no instrument to name the model while simulating, so the default steps in when
    // neither the settings nor the option string gave one.
    if (simulate_ && model_.empty()) model_ = defaultModel;
    captureInitialOptions();
    return hr;
}

HRESULT CDriver::LoadDriverConfiguration(IIviDriverSession* pDriverSession) {
    if (!pDriverSession)
        return ReportInvalidValue("LoadDriverConfiguration", "pDriverSession", std::int32_t{0});
    IIviDriverSession& session = *pDriverSession;
    RETURN_IF_FAILED(LoadVirtualNames(session));
    // Stays empty when the session has no hardware asset, which is not an error.
    ioResourceDescriptor_.clear();
    std::shared_ptr<IIviHardwareAsset> asset;
    RETURN_IF_FAILED(session.HardwareAsset(asset));
    if (asset) RETURN_IF_FAILED(asset->IOResourceDescriptor(ioResourceDescriptor_));
    // Read straight into the flags, without the put_ methods: put_QueryInstrumentStatus could
    // otherwise try to clear the status before InitializeIO has run. When one read fails, the
    // flags read before it keep their new values.
    RETURN_IF_FAILED(session.Cache(cache_));
    RETURN_IF_FAILED(session.InterchangeCheck(interchangeCheck_));
    RETURN_IF_FAILED(session.QueryInstrStatus(queryInstrumentStatus_));
    RETURN_IF_FAILED(session.RangeCheck(rangeCheck_));
    RETURN_IF_FAILED(session.RecordCoercions(recordCoercions_));
    RETURN_IF_FAILED(session.Simulate(simulate_));
    std::string driverSetup;
    RETURN_IF_FAILED(session.DriverSetup(driverSetup));
    return ProcessDriverSetup(driverSetup);
}

HRESULT CDriver::LoadVirtualNames(IIviDriverSession& session) {
    virtualNames_.clear();
    physicalToVirtual_.clear();
    // Keys are lower-cased for the lookups while values keep the store's spelling. A repeated key
    // takes the last entry: if "a" and "b" both map to "X1", both lead to "X1", but "X1" leads
    // back to "b".
    auto enter = [this](const std::string& virtualName, const std::string& physicalName) {
        virtualNames_[text::toLower(virtualName)] = physicalName;
        physicalToVirtual_[text::toLower(physicalName)] = virtualName;
    };
    std::int32_t count = 0;
    RETURN_IF_FAILED(session.VirtualNameCount(count));
    // The store's collections are counted from 1.
    for (std::int32_t i = 1; i <= count; ++i) {
        std::shared_ptr<IIviVirtualName> entry;
        RETURN_IF_FAILED(session.VirtualName(i, entry));
        // A call that succeeds but yields no object ends the load; names entered before it stay in
        // the tables.
        if (!entry) return E_POINTER;
        std::string name, mapTo;
        std::int32_t ranges = 0;
        RETURN_IF_FAILED(entry->Name(name));
        RETURN_IF_FAILED(entry->MapTo(mapTo));
        RETURN_IF_FAILED(entry->RangeCount(ranges));
        // Without ranges the entry is one plain pair, and no index is appended to either name.
        if (ranges == 0) {
            enter(name, mapTo);
            continue;
        }
        // Each range expands to one pair per index. With name "CH", target "P", min 1, max 3 and
        // start 0, the pairs are CH1 to P0, CH2 to P1 and CH3 to P2. A range whose min exceeds its
        // max adds nothing.
        for (std::int32_t r = 1; r <= ranges; ++r) {
            std::shared_ptr<IIviVirtualRange> range;
            RETURN_IF_FAILED(entry->Range(r, range));
            if (!range) return E_POINTER;
            std::int32_t min = 0, max = 0, start = 0;
            RETURN_IF_FAILED(range->Min(min));
            RETURN_IF_FAILED(range->Max(max));
            RETURN_IF_FAILED(range->StartingPhysicalIndex(start));
            // Counted in 64 bits, so that a range ending at the largest 32-bit value ends.
            for (std::int64_t k = min; k <= max; ++k) {
                // Also in 64 bits, as the sum can pass the 32-bit limit: start 2147483647 with k
                // one above min gives 2147483648.
                std::int64_t physicalIndex = static_cast<std::int64_t>(start) + (k - min);
                enter(name + std::to_string(k), mapTo + std::to_string(physicalIndex));
            }
        }
    }
    return S_OK;
}

HRESULT CDriver::LoadDriverConfigurationSettings(IIviDriverSession* spDriverSession) {
    if (!spDriverSession)
        return ReportInvalidValue("LoadDriverConfiguration", "spDriverSession", std::int32_t{0});
    std::shared_ptr<IIviStructure> settings = initialSettingsOf(*spDriverSession);
    // Without the structure nothing is entered, and model_ stays as it was.
    return settings ? LoadConfigurableInitialSettings(settings.get()) : S_OK;
}

HRESULT CDriver::LoadConfigurableInitialSettings(IIviSoftwareModule* spSoftwareModule) {
    if (!spSoftwareModule)
        return ReportInvalidValue("LoadConfigurableInitialSettings", "spSoftwareModule", std::int32_t{0});
    std::shared_ptr<IIviStructure> settings = initialSettingsOf(*spSoftwareModule);
    return settings ? LoadConfigurableInitialSettings(settings.get()) : S_OK;
}

// Adds the structure's text, integer, real and boolean components to initialSettings_. A key
// already there is overwritten, and a failure part way leaves the earlier entries in place without
// taking over the model.
HRESULT CDriver::LoadConfigurableInitialSettings(IIviStructure* spConfigSettings) {
    if (!spConfigSettings)
        return ReportInvalidValue("LoadConfigurableInitialSettings", "spConfigSettings", std::int32_t{0});
    std::int32_t count = 0;
    RETURN_IF_FAILED(spConfigSettings->DataComponentCount(count));
    for (std::int32_t i = 1; i <= count; ++i) {
        std::shared_ptr<IIviDataComponent> component;
        RETURN_IF_FAILED(spConfigSettings->DataComponent(i, component));
        if (!component) return E_POINTER;
        std::string name, type;
        RETURN_IF_FAILED(component->Name(name));
        RETURN_IF_FAILED(component->Type(type));
        // Trimmed and lower-cased to suit the lookups: " Model " is stored as "model".
        const std::string key = text::toLower(text::trim(name));
        // Takes the spelling of the list below whatever the case in the store, so that "REAL"
        // becomes "Real" and the exact comparisons further down hold.
        std::string kind;
        for (const char* k : {"String", "Integer", "Real", "Boolean"})
            if (text::equalsIgnoreCase(type, k)) kind = k;
        if (kind.empty()) continue; // structures, API references and other kinds are not entered
        // The declared type and the object must agree; a component that says "Integer" but cannot
        // act as one ends the load.
        if (!component->Implements(kind)) return E_POINTER;
        if (kind == "String") {
            std::string value;
            RETURN_IF_FAILED(component->StringValue(value));
            initialSettings_[key] = value;
        } else if (kind == "Integer") {
            std::int32_t value = 0;
            RETURN_IF_FAILED(component->IntegerValue(value));
            initialSettings_[key] = value;
        } else if (kind == "Real") {
            double value = 0;
            RETURN_IF_FAILED(component->RealValue(value));
            initialSettings_[key] = value;
        } else {
            bool value = false;
            RETURN_IF_FAILED(component->BooleanValue(value));
            // The cast selects the 16-bit alternative of the variant. Without it the conditional
            // is an int, and the boolean would be stored as an integer setting.
            initialSettings_[key] = static_cast<std::int16_t>(value ? -1 : 0);
        }
    }
    // Looked up after the loop, when all components are in. Only a text setting counts: a "model"
    // stored as an integer leaves model_ unchanged.
    if (auto it = initialSettings_.find("model"); it != initialSettings_.end())
        if (auto* model = std::get_if<std::string>(&it->second)) model_ = *model;
    return S_OK;
}

HRESULT CDriver::LoadSoftwareModuleNames(IIviSoftwareModule& softwareModule) {
    std::int32_t count = 0;
    RETURN_IF_FAILED(softwareModule.PhysicalNameCount(count));
    for (std::int32_t i = 1; i <= count; ++i) {
        std::string name, value;
        RETURN_IF_FAILED(softwareModule.PhysicalName(i, name, value));
        // The key is not lower-cased, since GetVirtualName builds its key from the names exactly
        // as given. The last of several equal names wins.
        repCapNames_[name] = value;
    }
    return S_OK;
}

#undef RETURN_IF_FAILED

} // namespace framework
