/*
 * Answers the configuration store's interfaces from objects held in memory, without reading a
 * file. A call that returns an HRESULT first passes gate, where an attached observer sees the
 * call's name and can make it fail; after that a field is copied out, a list element is picked or
 * a text is converted. A failed call leaves its outputs as they were. Observe hands one observer
 * down the whole tree, so it has to be called again after objects are added.
 */
#include "framework/config/MemoryConfigStore.h"

#include <cstdlib>

#include "framework/text/AsciiText.h"
#include "platform/HResult.h"

namespace framework {
namespace {

// A failure code, used when a session or module name has no match. A component that is not found
// is answered with S_OK and null instead.
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// Without an observer each call goes through. A failing code ends the call before an output is
// touched; a success code such as S_FALSE just lets it go on. The observer knows a call only by
// this text, so renaming one changes what it can match.
HRESULT gate(const StoreObserver& observer, const char* call) {
    return observer ? observer->OnCall(call) : S_OK;
}

// T is deduced from value and from out, so both must have exactly the same type. The field is read
// after the observer has run, so a change the observer makes to it still shows.
template <typename T> HRESULT give(const StoreObserver& observer, const char* call, const T& value, T& out) {
    if (HRESULT hr = gate(observer, call); FAILED(hr)) return hr;
    out = value;
    return S_OK;
}

// Out is a type of its own here, so a pointer to a memory class can turn into an interface pointer
// on assignment.
template <typename Items, typename Out>
HRESULT item(const StoreObserver& observer, const char* call, const Items& items, std::int32_t index,
             Out& out) {
    if (HRESULT hr = gate(observer, call); FAILED(hr)) return hr;
    // Indexes start at 1: with three items, 1 to 3 are valid and read elements 0 to 2, while 0 and
    // 4 are refused. The first test is needed for 0, which would pass the second and then wrap
    // around when 1 is subtracted.
    if (index < 1 || static_cast<std::size_t>(index) > items.size()) return E_INVALIDARG;
    out = items[static_cast<std::size_t>(index) - 1];
    return S_OK;
}

template <typename Items> std::int32_t countOf(const Items& items) {
    return static_cast<std::int32_t>(items.size());
}

} // namespace

HRESULT MemoryDataComponent::Name(std::string& out) {
    return give(observer, "Component.Name", name, out);
}
HRESULT MemoryDataComponent::Type(std::string& out) {
    return give(observer, "Component.Type", type, out);
}
// With implementsType off, a component still reports its type but offers no typed interface for
// it. This call and AsStructure return no HRESULT, so the observer is not asked.
bool MemoryDataComponent::Implements(const std::string& kind) {
    return implementsType && text::equalsIgnoreCase(kind, type);
}
// The four typed reads share one call name, so an observer cannot tell them apart. None of them
// checks the type field; only the text decides.
HRESULT MemoryDataComponent::StringValue(std::string& out) {
    return give(observer, "Component.Value", value, out);
}
HRESULT MemoryDataComponent::IntegerValue(std::int32_t& out) {
    if (HRESULT hr = gate(observer, "Component.Value"); FAILED(hr)) return hr;
    char* end = nullptr;
    long v = std::strtol(value.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so the whole text was a number only if
    // end is at the terminating zero: "12" gives 12, "12x" and "1.5" are mismatches. Empty text
    // would pass that test and is caught separately.
    if (value.empty() || *end) return DISP_E_TYPEMISMATCH;
    out = static_cast<std::int32_t>(v);
    return S_OK;
}
HRESULT MemoryDataComponent::RealValue(double& out) {
    if (HRESULT hr = gate(observer, "Component.Value"); FAILED(hr)) return hr;
    char* end = nullptr;
    double v = std::strtod(value.c_str(), &end);
    // The same rule as for integers: "1.5" is taken and "1.5V" is refused, with the decimal sign
    // of the current C locale.
    if (value.empty() || *end) return DISP_E_TYPEMISMATCH;
    out = v;
    return S_OK;
}
HRESULT MemoryDataComponent::BooleanValue(bool& out) {
    if (HRESULT hr = gate(observer, "Component.Value"); FAILED(hr)) return hr;
    // "TRUE" and "1" are both true. Spaces are not trimmed, so " true" is a mismatch.
    if (text::equalsIgnoreCase(value, "true") || value == "1") {
        out = true;
    } else if (text::equalsIgnoreCase(value, "false") || value == "0") {
        out = false;
    } else {
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}
std::shared_ptr<IIviStructure> MemoryDataComponent::AsStructure() {
    return structure;
}

HRESULT MemoryStructure::DataComponentCount(std::int32_t& out) {
    return give(observer, "Structure.Count", countOf(components), out);
}
HRESULT MemoryStructure::DataComponent(std::int32_t index, std::shared_ptr<IIviDataComponent>& out) {
    return item(observer, "Structure.Item", components, index, out);
}

// The observer is passed in by the session or module that owns the list.
HRESULT MemoryComponentOwner::find(const StoreObserver& observer, const std::string& name,
                                   std::shared_ptr<IIviDataComponent>& out) {
    if (HRESULT hr = gate(observer, "DataComponents.Item"); FAILED(hr)) return hr;
    // Cleared only after the gate, so success without a match gives null.
    out.reset();
    // The loop does not stop at a match: of two components with the same name, the last wins. Case
    // counts.
    for (auto& c : components)
        if (c->name == name) out = c;
    return S_OK;
}

HRESULT MemoryVirtualRange::Min(std::int32_t& out) {
    return give(observer, "Range.Min", min, out);
}
HRESULT MemoryVirtualRange::Max(std::int32_t& out) {
    return give(observer, "Range.Max", max, out);
}
HRESULT MemoryVirtualRange::StartingPhysicalIndex(std::int32_t& out) {
    return give(observer, "Range.StartingPhysicalIndex", startingPhysicalIndex, out);
}

HRESULT MemoryVirtualName::Name(std::string& out) {
    return give(observer, "VirtualName.Name", name, out);
}
HRESULT MemoryVirtualName::MapTo(std::string& out) {
    return give(observer, "VirtualName.MapTo", mapTo, out);
}
HRESULT MemoryVirtualName::RangeCount(std::int32_t& out) {
    return give(observer, "VirtualName.RangeCount", countOf(ranges), out);
}
HRESULT MemoryVirtualName::Range(std::int32_t index, std::shared_ptr<IIviVirtualRange>& out) {
    return item(observer, "VirtualName.Range", ranges, index, out);
}

HRESULT MemoryHardwareAsset::IOResourceDescriptor(std::string& out) {
    return give(observer, "Asset.IOResourceDescriptor", ioResourceDescriptor, out);
}

HRESULT MemorySoftwareModule::DataComponentByName(const std::string& n,
                                                  std::shared_ptr<IIviDataComponent>& out) {
    return owner.find(observer, n, out);
}
HRESULT MemorySoftwareModule::PhysicalNameCount(std::int32_t& out) {
    return give(observer, "Module.PhysicalNameCount", countOf(physicalNames), out);
}
HRESULT MemorySoftwareModule::PhysicalName(std::int32_t index, std::string& n, std::string& text) {
    // Read into a local pair first, so that both outputs are written or neither is.
    std::pair<std::string, std::string> entry;
    if (HRESULT hr = item(observer, "Module.PhysicalName", physicalNames, index, entry); FAILED(hr))
        return hr;
    n = entry.first;
    text = entry.second;
    return S_OK;
}

HRESULT MemoryDriverSession::DataComponentByName(const std::string& n,
                                                 std::shared_ptr<IIviDataComponent>& out) {
    return owner.find(observer, n, out);
}
HRESULT MemoryDriverSession::VirtualNameCount(std::int32_t& out) {
    return give(observer, "Session.VirtualNameCount", countOf(virtualNames), out);
}
HRESULT MemoryDriverSession::VirtualName(std::int32_t index, std::shared_ptr<IIviVirtualName>& out) {
    return item(observer, "Session.VirtualName", virtualNames, index, out);
}
HRESULT MemoryDriverSession::HardwareAsset(std::shared_ptr<IIviHardwareAsset>& out) {
    // Converted to the interface pointer first, because give needs both types equal. A session
    // without an asset gives null with S_OK.
    std::shared_ptr<IIviHardwareAsset> asset = hardwareAsset;
    return give(observer, "Session.HardwareAsset", asset, out);
}
HRESULT MemoryDriverSession::Cache(bool& out) {
    return give(observer, "Session.Cache", cache, out);
}
HRESULT MemoryDriverSession::InterchangeCheck(bool& out) {
    return give(observer, "Session.InterchangeCheck", interchangeCheck, out);
}
HRESULT MemoryDriverSession::QueryInstrStatus(bool& out) {
    return give(observer, "Session.QueryInstrStatus", queryInstrStatus, out);
}
HRESULT MemoryDriverSession::RangeCheck(bool& out) {
    return give(observer, "Session.RangeCheck", rangeCheck, out);
}
HRESULT MemoryDriverSession::RecordCoercions(bool& out) {
    return give(observer, "Session.RecordCoercions", recordCoercions, out);
}
HRESULT MemoryDriverSession::Simulate(bool& out) {
    return give(observer, "Session.Simulate", simulate, out);
}
HRESULT MemoryDriverSession::DriverSetup(std::string& out) {
    return give(observer, "Session.DriverSetup", driverSetup, out);
}
HRESULT MemoryDriverSession::SoftwareModule(std::shared_ptr<IIviSoftwareModule>& out) {
    std::shared_ptr<IIviSoftwareModule> module = softwareModule;
    return give(observer, "Session.SoftwareModule", module, out);
}

HRESULT MemoryConfigStore::ProcessDefaultLocation(std::string& out) {
    return give(observer, "Store.ProcessDefaultLocation", processDefaultLocation, out);
}
HRESULT MemoryConfigStore::MasterLocation(std::string& out) {
    return give(observer, "Store.MasterLocation", masterLocation, out);
}
// The location is ignored, as the content is already in memory; only the observer can make this
// fail.
HRESULT MemoryConfigStore::Deserialize(const std::string&) {
    return gate(observer, "Store.Deserialize");
}
HRESULT MemoryConfigStore::GetDriverSession(const std::string& n, std::shared_ptr<IIviDriverSession>& out) {
    if (HRESULT hr = gate(observer, "Store.GetDriverSession"); FAILED(hr)) return hr;
    // Session names ignore case and the first match wins.
    for (auto& s : sessions)
        if (text::equalsIgnoreCase(s->name, n)) {
            out = s;
            return S_OK;
        }
    return kNotFound;
}
HRESULT MemoryConfigStore::SoftwareModule(const std::string& n, std::shared_ptr<IIviSoftwareModule>& out) {
    if (HRESULT hr = gate(observer, "Store.SoftwareModule"); FAILED(hr)) return hr;
    // Module names, unlike session names, must match in case.
    for (auto& m : modules)
        if (m->name == n) {
            out = m;
            return S_OK;
        }
    return kNotFound;
}

namespace {

void observeComponents(std::vector<std::shared_ptr<MemoryDataComponent>>& components,
                       const StoreObserver& o) {
    for (auto& c : components) {
        c->observer = o;
        // A structure holds components in turn, so the walk recurses and ends where a component
        // has none.
        if (c->structure) {
            c->structure->observer = o;
            observeComponents(c->structure->components, o);
        }
    }
}

void observeModule(MemorySoftwareModule& m, const StoreObserver& o) {
    m.observer = o;
    observeComponents(m.owner.components, o);
}

} // namespace

void MemoryConfigStore::Observe(StoreObserver o) {
    observer = o;
    for (auto& s : sessions) {
        s->observer = o;
        observeComponents(s->owner.components, o);
        if (s->hardwareAsset) s->hardwareAsset->observer = o;
        // A module that is also in the store's list is reached twice, which is harmless as both
        // visits set the same observer. One held only by its session is reached only here.
        if (s->softwareModule) observeModule(*s->softwareModule, o);
        for (auto& v : s->virtualNames) {
            v->observer = o;
            for (auto& r : v->ranges)
                r->observer = o;
        }
    }
    for (auto& m : modules)
        observeModule(*m, o);
}

} // namespace framework
