/*
 * Ties the COM object to its driver core. OnFinalConstruct creates the core and picks up its
 * parts, InitializeIO opens it with an option string built from the framework's settings,
 * IdentifyInstrument copies the identity out, CloseIO closes it and OnFinalRelease deletes it. One
 * core thus serves the object across repeated opening and closing. The accessors and the name
 * queries go through core_, so they depend on a successful OnFinalConstruct. The interface,
 * capability and model tables are static and shared by all instances.
 */
#include "driver/object/ZeltoSwitch.h"

#include <memory>

#include "core/capabilities/zeltoInherentCapabilityIdentity.h"
#include "driver/frame/CoreCall.h"
#include "driver/object/CoreParts.h"
#include "driver/object/RepCapObjects.h"
#include "framework/errors/CZeltoSwitchErrorReporter.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/SupportedModels.h"
#include "switch/parts/LibSwitchAttenuators.h"
#include "switch/parts/LibSwitchChannels.h"
#include "switch/parts/LibSwitchInstrumentSpecific.h"
#include "switch/parts/LibSwitchParallelIOs.h"

namespace {

// The four family labels of the model table, by position in the supported-model list.
constexpr std::size_t kFirstTovikLabelCount = 47;
const char* familyOf(std::size_t index) {
    // Each step removes the models of the family just ruled out, so the index becomes a position
    // within the rest. After the first two groups, position 46 is still "Tovik" and 47 is
    // "TovikRF". The label depends on list order alone, so a model inserted into the list needs
    // the matching count raised.
    if (index < kMainframeModelCount) return "Default";
    index -= kMainframeModelCount;
    if (index < kFirstFamilyModelCount) return "Lurak";
    index -= kFirstFamilyModelCount;
    return index < kFirstTovikLabelCount ? "Tovik" : "TovikRF";
}

// Names of a core collection in index order (from 1).
template <class Collection> void appendNames(Collection& collection, std::vector<std::string>& names) {
    std::int32_t count = 0;
    collection.get_Count(count);
    // The upper bound is included: a count of 3 reads names 1, 2 and 3, and a count of 0 adds
    // nothing. Names already in the vector stay.
    for (std::int32_t i = 1; i <= count; ++i)
        names.push_back(collection.get_Name(i));
}

const char* flagText(bool on) {
    return on ? "True" : "False";
}

} // namespace

ZeltoSwitch::ZeltoSwitch() {
    iviCPrefix = "ZeltoSwitch";
    identifier = "ZeltoSwitch";
    vendor = "Orv Instruments Corporation";
    description = "Software driver for Orv Switching instruments";
    revision = "4.3.1.0";
    groupCapabilities = "IviSwtchBase,IviSwtchScanner,IviSwtchSoftwareTrigger";
    supportedModels = supportedModelsText();
    defaultModel = "Pelgo";
    specificationMajorVersion = 3;
    specificationMinorVersion = 0;
    interchangeCheckSupported = false;
    maxCoercionRecords = 1000;
}

std::span<const QITableEntry> ZeltoSwitch::interfaceTable() {
    using Z = ZeltoSwitch;
    // IIviDriver is a base of both IZeltoSwitch and IIviSwtch, so its row names the IZeltoSwitch
    // branch to settle on one pointer. IIviComponentIdentity is answered by the IIviDriverIdentity
    // base in the same way. Being static, the table outlives the span returned.
    static const QITableEntry table[] = {
        comEntry<Z, ISupportErrorInfo>(),
        comEntry<Z, IProvideClassInfo>(),
        comEntry<Z, IZeltoSwitch>(IIviDriver::iid),
        comEntry<Z, IIviDriverOperation>(),
        comEntry<Z, IIviDriverIdentity>(),
        comEntry<Z, IIviDriverIdentity>(IIviComponentIdentity::iid),
        comEntry<Z, IIviDriverUtility>(),
        comEntry<Z, IZeltoSwitch>(),
        comEntry<Z, IZeltoSwitchChannels>(),
        comEntry<Z, IIviSwtchChannels>(),
        comEntry<Z, IIviSwtchPath>(),
        comEntry<Z, IZeltoSwitchPath>(),
        comEntry<Z, IIviSwtchScan>(),
        comEntry<Z, IZeltoSwitchScan>(),
        comEntry<Z, IIviSwtch>(),
        comEntry<Z, IZeltoSwitchInstrumentSpecific>(),
        comEntry<Z, IZeltoSwitchParallelIOs>(),
        comEntry<Z, IZeltoSwitchAttenuators>(),
        comEntry<Z, IZeltoSwitchInstrumentSpecificSelfTest>(),
        comEntry<Z, IZeltoSwitchInstrumentSpecificFPOpen>(),
        comEntry<Z, IZeltoStopLineSource>(),
    };
    return table;
}

HRESULT ZeltoSwitch::FinalConstruct() {
    // The reporter is set before the base class constructs, so that errors reported from then on
    // have somewhere to go.
    SetErrorReporter(
        std::make_unique<framework::CZeltoSwitchErrorReporter>(CLSID_ZeltoSwitch, GetCallContextProvider()));
    return CDriver::FinalConstruct();
}

void ZeltoSwitch::FinalRelease() {
    CDriver::FinalRelease();
}

HRESULT ZeltoSwitch::OnFinalConstruct() {
    HRESULT hr = driver::callCore(*this, [&] {
        core_ = LibSwitch::Create();
        // The cast is unchecked and holds only while LibSwitch::Create returns an ImpSwitch. The
        // part pointers belong to the core and must not be deleted here.
        ImpSwitch& impl = static_cast<ImpSwitch&>(*core_);
        path_ = &impl.path();
        scan_ = &impl.scan();
        instrumentSpecific_ = &impl.instrumentSpecific();
        stopLine_ = &impl.stopLine;
    });
    // A core failure has been reported by callCore already and is passed on; the test after it
    // covers a creation that returned without throwing but left a pointer null.
    if (FAILED(hr)) return hr;
    if (!core_ || !path_ || !scan_ || !instrumentSpecific_) return ReportError(20);
    return S_OK;
}

void ZeltoSwitch::OnFinalRelease() {
    delete core_;
    core_ = nullptr;
}

HRESULT ZeltoSwitch::ReportCoreException(const Wardek::ZeltoException& e) {
    return driver::reportCoreException(*this, e);
}

HRESULT ZeltoSwitch::InitializeIO() {
    // With simulation off, the next three settings on and a setup text of Model=X, the result is
    // "Simulate=False,QueryInstrStatus=True,Cache=True,RangeCheck=True, DriverSetup =
    // InitializedFromIVI=true,Model=X". The two settings after RangeCheck appear only when on.
    std::string options = std::string("Simulate=") + flagText(IsSimulating());
    options += std::string(",QueryInstrStatus=") + flagText(IsQueryInstrumentStatusEnabled());
    options += std::string(",Cache=") + flagText(IsCacheEnabled());
    options += std::string(",RangeCheck=") + flagText(IsRangeCheckEnabled());
    if (IsRecordCoercionsEnabled()) options += ",RecordCoercions=True";
    if (IsInterchangeCheckEnabled()) options += ",InterchangeCheck=True";
    CComBSTR setup;
    // The qualified name calls the framework's version directly, not this class's own interface
    // method of that name. Any result other than S_OK ends the initialization, even a success
    // code.
    if (HRESULT hr = CDriver::get_DriverSetup(&setup.m_str); hr != S_OK) return hr;
    // DriverSetup has to stay the last option, because the user's setup text is appended straight
    // behind it.
    options += ", DriverSetup = InitializedFromIVI=true";
    const std::string setupText = bstrToAnsiText(setup.m_str);
    if (!setupText.empty()) options += "," + setupText;
    // Stored before the core is opened, so CoreOptionString shows the attempted options even when
    // Initialize fails.
    coreOptions_ = options;
    return core([&] { core_->Initialize(GetIoResourceDescriptor(), idQuery_, reset_, options); });
}

HRESULT ZeltoSwitch::IdentifyInstrument() {
    std::string manufacturer, model, serial, firmware;
    // All four values are read into locals first. If one read fails, the identity held by the
    // framework stays as it was and is never half updated.
    HRESULT hr = core([&] {
        core_->Identity->get_InstrumentManufacturer(manufacturer);
        core_->Identity->get_InstrumentModel(model);
        core_->InstrumentSpecific->get_SerialNumber(serial);
        core_->Identity->get_InstrumentFirmwareRevision(firmware);
    });
    if (FAILED(hr)) return hr;
    instrumentManufacturer = manufacturer;
    SetModel(model);
    instrumentSerialNumber = serial;
    instrumentFirmwareRevision = firmware;
    return S_OK;
}

HRESULT ZeltoSwitch::CloseIO() {
    return core([&] { core_->Close(); });
}

LibSwitchPath& ZeltoSwitch::corePath() {
    return *core_->Path;
}

LibSwitchScan& ZeltoSwitch::coreScan() {
    return *core_->Scan;
}

LibSwitchInstrumentSpecific& ZeltoSwitch::coreSpecific() {
    return *core_->InstrumentSpecific;
}

LibSwitchSelfTest& ZeltoSwitch::coreSelfTest() {
    return driver::selfTestOf(*core_->InstrumentSpecific);
}

LibSwitchFpOpen& ZeltoSwitch::coreFpOpen() {
    return driver::fpOpenOf(*core_->InstrumentSpecific);
}

HRESULT ZeltoSwitch::ResetThroughInterface() {
    // Goes through the interface method, so the reset runs just as it does for a client's call.
    return static_cast<IIviDriverUtility*>(this)->Reset();
}

namespace {
const char* const* noStaticNames() {
    static const char* const names[] = {""};
    return names;
}
} // namespace

const framework::RepCapTableEntry* const* ZeltoSwitch::GetRepCapTable() {
    static const framework::RepCapTableEntry channels{"ZeltoSwitchChannel",
                                                      &ZeltoSwitchChannel::CreateUnattached, noStaticNames};
    static const framework::RepCapTableEntry ports{"ZeltoSwitchParallelIO",
                                                   &ZeltoSwitchParallelIO::CreateUnattached, noStaticNames};
    static const framework::RepCapTableEntry attenuators{
        "ZeltoSwitchAttenuator", &ZeltoSwitchAttenuator::CreateUnattached, noStaticNames};
    // The null entry ends the table for a reader that walks it. The class names must match the
    // strings compared in GetRepCapPhysicalNames.
    static const framework::RepCapTableEntry* const table[] = {&channels, &ports, &attenuators, nullptr};
    return table;
}

HRESULT ZeltoSwitch::GetRepCapPhysicalNames(const std::string& className, std::vector<std::string>& names) {
    if (className == "ZeltoSwitchChannel") return core([&] { appendNames(*core_->Channels, names); });
    if (className == "ZeltoSwitchParallelIO")
        return core([&] { appendNames(driver::parallelIOsOf(*core_->InstrumentSpecific), names); });
    if (className == "ZeltoSwitchAttenuator")
        return core([&] { appendNames(driver::attenuatorsOf(*core_->InstrumentSpecific), names); });
    // A class name outside the three of the table is reported as an error and leaves names
    // untouched.
    return ReportError(36);
}

std::string driver::qualifyName(framework::CNode& node, const std::string& name) {
    // The cast requires the node to belong to a ZeltoSwitch tree.
    auto* core = static_cast<ZeltoSwitch*>(node.GetDriver())->Core();
    return static_cast<ImpSwitch&>(*core).QualifyName(name);
}

namespace {
const framework::ModelFamilyTable& modelFamilies() {
    static const framework::ModelFamilyTable table = [] {
        framework::ModelFamilyTable built;
        const auto& models = ::supportedModels();
        for (std::size_t i = 0; i < models.size(); ++i) {
            const std::string model(models[i]), family = familyOf(i);
            // Both directions are filled from the same pair, family to models and model to family.
            // Should a model be listed twice, the later position decides its family in
            // modelFamily.
            built.families[family].insert(model);
            built.modelFamily[model] = family;
        }
        return built;
    }();
    return table;
}
// Made while the library loads (see platform/ForkGuard.h).
[[maybe_unused]] const bool modelFamiliesMadeAtLoad = (modelFamilies(), true);
} // namespace

const framework::ModelFamilyTable& ZeltoSwitch::GetModelFamilyTable() {
    return modelFamilies();
}

HRESULT ZeltoSwitch::InterfaceSupportsErrorInfo(REFIID riid) {
    // Uses the table that also lists the object's interfaces, so a new row there is covered here
    // too.
    return framework::TableSupportsErrorInfo(interfaceTable(), riid);
}

HRESULT ZeltoSwitch::GetClassInfo(ITypeInfo** info) {
    // The output is cleared even though the call is not implemented, so the caller does not go on
    // with a stale pointer.
    if (info) *info = nullptr;
    return E_NOTIMPL;
}
