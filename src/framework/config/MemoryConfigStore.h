/*
 * Records with public fields hold the content, and their overridden getters pass it on through the
 * store interfaces, mostly as an HRESULT with the value in an out parameter. The store keeps two
 * lists, sessions and software modules. A session holds its asset, its virtual names with their
 * ranges and its data components, but points at one of the store's modules instead of keeping a
 * copy. Data components nest into trees through structures. Each record behind an interface has
 * its own observer pointer, null until set, so a record added later starts without one.
 */
#pragma once
// A configuration store held in memory: sessions, assets, virtual names, software modules and
// data components as plain records behind the store interfaces. The XML store file is read into
// these records; an observer, when set, sees every call first and may fail it.
#include <memory>
#include <string>
#include <vector>

#include "framework/config/ConfigStore.h"

namespace framework {

// Sees each store call by name ("Session.Cache", "Range.Max", ...) and may refuse it.
class IStoreCallObserver {
public:
    virtual ~IStoreCallObserver() = default;
    // The answer is an HRESULT, so a refusal can carry a particular error code and not just a no.
    virtual HRESULT OnCall(const char* call) = 0;
};
using StoreObserver = std::shared_ptr<IStoreCallObserver>;

// Components point to structures and structures list components, so one of the two has to be
// declared ahead; a shared_ptr member accepts the incomplete type.
struct MemoryStructure;

struct MemoryDataComponent : IIviDataComponent {
    // The value stays text whatever the type says: a component read with value="12" holds "12",
    // and the integer, real and boolean getters have only this text to start from.
    std::string name, type, value;
    bool implementsType = true; // whether the typed interface of its Type is there
    // Null for a plain value. The XML reader sets it only when the type is "Structure" in any
    // letter case, and then even if there are no children.
    std::shared_ptr<MemoryStructure> structure;
    StoreObserver observer;

    HRESULT Name(std::string& out) override;
    HRESULT Type(std::string& out) override;
    bool Implements(const std::string& kind) override;
    HRESULT StringValue(std::string& out) override;
    HRESULT IntegerValue(std::int32_t& out) override;
    HRESULT RealValue(double& out) override;
    HRESULT BooleanValue(bool& out) override;
    std::shared_ptr<IIviStructure> AsStructure() override;
};

struct MemoryStructure : IIviStructure {
    std::vector<std::shared_ptr<MemoryDataComponent>> components;
    StoreObserver observer;

    HRESULT DataComponentCount(std::int32_t& out) override;
    HRESULT DataComponent(std::int32_t index, std::shared_ptr<IIviDataComponent>& out) override;
};

// The component list and name lookup that modules and sessions have in common. It has no observer
// of its own, so the owning record passes its observer in with each lookup.
struct MemoryComponentOwner {
    std::vector<std::shared_ptr<MemoryDataComponent>> components;
    HRESULT find(const StoreObserver& observer, const std::string& name,
                 std::shared_ptr<IIviDataComponent>& out);
};

struct MemoryVirtualRange : IIviVirtualRange {
    std::int32_t min = 0, max = 0, startingPhysicalIndex = 0;
    StoreObserver observer;

    HRESULT Min(std::int32_t& out) override;
    HRESULT Max(std::int32_t& out) override;
    HRESULT StartingPhysicalIndex(std::int32_t& out) override;
};

struct MemoryVirtualName : IIviVirtualName {
    std::string name, mapTo;
    std::vector<std::shared_ptr<MemoryVirtualRange>> ranges;
    StoreObserver observer;

    HRESULT Name(std::string& out) override;
    HRESULT MapTo(std::string& out) override;
    HRESULT RangeCount(std::int32_t& out) override;
    HRESULT Range(std::int32_t index, std::shared_ptr<IIviVirtualRange>& out) override;
};

struct MemoryHardwareAsset : IIviHardwareAsset {
    std::string ioResourceDescriptor;
    StoreObserver observer;

    HRESULT IOResourceDescriptor(std::string& out) override;
};

struct MemorySoftwareModule : IIviSoftwareModule {
    std::string name;
    MemoryComponentOwner owner;
    // A vector and not a map, so file order and repeated names survive and entries can be reached
    // by index.
    std::vector<std::pair<std::string, std::string>> physicalNames; // name, second text
    StoreObserver observer;

    HRESULT DataComponentByName(const std::string& n, std::shared_ptr<IIviDataComponent>& out) override;
    HRESULT PhysicalNameCount(std::int32_t& out) override;
    HRESULT PhysicalName(std::int32_t index, std::string& n, std::string& text) override;
};

struct MemoryDriverSession : IIviDriverSession {
    std::string name;
    MemoryComponentOwner owner;
    std::vector<std::shared_ptr<MemoryVirtualName>> virtualNames;
    // Null when the session has no asset at all, which is different from an asset whose descriptor
    // is empty.
    std::shared_ptr<MemoryHardwareAsset> hardwareAsset;
    // These defaults match the fallbacks in the XML reader's readSession, so a session built in
    // code equals one read without these attributes. Change both places together.
    bool cache = true, interchangeCheck = false, queryInstrStatus = false, rangeCheck = true,
         recordCoercions = false, simulate = false;
    std::string driverSetup;
    // Shared with the store's module list, so a change to the module shows in every session linked
    // to it. Null when the session names no module or an unknown one.
    std::shared_ptr<MemorySoftwareModule> softwareModule;
    StoreObserver observer;

    HRESULT DataComponentByName(const std::string& n, std::shared_ptr<IIviDataComponent>& out) override;
    HRESULT VirtualNameCount(std::int32_t& out) override;
    HRESULT VirtualName(std::int32_t index, std::shared_ptr<IIviVirtualName>& out) override;
    HRESULT HardwareAsset(std::shared_ptr<IIviHardwareAsset>& out) override;
    HRESULT Cache(bool& out) override;
    HRESULT InterchangeCheck(bool& out) override;
    HRESULT QueryInstrStatus(bool& out) override;
    HRESULT RangeCheck(bool& out) override;
    HRESULT RecordCoercions(bool& out) override;
    HRESULT Simulate(bool& out) override;
    HRESULT DriverSetup(std::string& out) override;
    HRESULT SoftwareModule(std::shared_ptr<IIviSoftwareModule>& out) override;
};

struct MemoryConfigStore : IIviConfigStore {
    // XmlConfigStore sets both to the same path.
    std::string processDefaultLocation, masterLocation;
    std::vector<std::shared_ptr<MemoryDriverSession>> sessions;
    // Must be filled before sessions are read from XML, since each session looks up its module
    // here.
    std::vector<std::shared_ptr<MemorySoftwareModule>> modules;
    StoreObserver observer;

    HRESULT ProcessDefaultLocation(std::string& out) override;
    HRESULT MasterLocation(std::string& out) override;
    // The memory store is its own content; reading a file is the XML store's business.
    HRESULT Deserialize(const std::string& location) override;
    HRESULT GetDriverSession(const std::string& n, std::shared_ptr<IIviDriverSession>& out) override;
    HRESULT SoftwareModule(const std::string& n, std::shared_ptr<IIviSoftwareModule>& out) override;

    // Hands the observer to every record the store holds.
    void Observe(StoreObserver observer);
};

} // namespace framework
