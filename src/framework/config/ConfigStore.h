#pragma once
// What the driver reads of the IVI configuration store: logical sessions with their hardware
// asset, flags, DriverSetup, virtual names and initial settings, and the driver's own software
// module. Every call returns an HRESULT so that a store that fails anywhere ends the step with
// that call's code; collections are read by 1-based index.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/HResult.h"

namespace framework {

class IIviStructure;

class IIviDataComponent {
public:
    virtual ~IIviDataComponent() = default;
    virtual HRESULT Name(std::string& out) = 0;
    virtual HRESULT Type(std::string& out) = 0;
    // Whether the component offers the typed interface of a kind ("String", "Integer", ...).
    virtual bool Implements(const std::string& kind) = 0;
    virtual HRESULT StringValue(std::string& out) = 0;
    virtual HRESULT IntegerValue(std::int32_t& out) = 0;
    virtual HRESULT RealValue(double& out) = 0;
    virtual HRESULT BooleanValue(bool& out) = 0;
    // Null when the component is not a structure.
    virtual std::shared_ptr<IIviStructure> AsStructure() = 0;
};

class IIviStructure {
public:
    virtual ~IIviStructure() = default;
    virtual HRESULT DataComponentCount(std::int32_t& out) = 0;
    virtual HRESULT DataComponent(std::int32_t index, std::shared_ptr<IIviDataComponent>& out) = 0;
};

// Sessions and software modules both hold named data components.
class IIviComponentOwner {
public:
    virtual ~IIviComponentOwner() = default;
    // S_OK with null when there is no component of that name.
    virtual HRESULT DataComponentByName(const std::string& name, std::shared_ptr<IIviDataComponent>& out) = 0;
};

class IIviVirtualRange {
public:
    virtual ~IIviVirtualRange() = default;
    virtual HRESULT Min(std::int32_t& out) = 0;
    virtual HRESULT Max(std::int32_t& out) = 0;
    virtual HRESULT StartingPhysicalIndex(std::int32_t& out) = 0;
};

class IIviVirtualName {
public:
    virtual ~IIviVirtualName() = default;
    virtual HRESULT Name(std::string& out) = 0;
    virtual HRESULT MapTo(std::string& out) = 0;
    virtual HRESULT RangeCount(std::int32_t& out) = 0;
    virtual HRESULT Range(std::int32_t index, std::shared_ptr<IIviVirtualRange>& out) = 0;
};

class IIviHardwareAsset {
public:
    virtual ~IIviHardwareAsset() = default;
    virtual HRESULT IOResourceDescriptor(std::string& out) = 0;
};

class IIviSoftwareModule : public IIviComponentOwner {
public:
    // The module's physical names: each entry's name ("Class!!physical") and its second text.
    virtual HRESULT PhysicalNameCount(std::int32_t& out) = 0;
    virtual HRESULT PhysicalName(std::int32_t index, std::string& name, std::string& text) = 0;
};

class IIviDriverSession : public IIviComponentOwner {
public:
    virtual HRESULT VirtualNameCount(std::int32_t& out) = 0;
    virtual HRESULT VirtualName(std::int32_t index, std::shared_ptr<IIviVirtualName>& out) = 0;
    // S_OK with null when the session has no asset.
    virtual HRESULT HardwareAsset(std::shared_ptr<IIviHardwareAsset>& out) = 0;
    virtual HRESULT Cache(bool& out) = 0;
    virtual HRESULT InterchangeCheck(bool& out) = 0;
    virtual HRESULT QueryInstrStatus(bool& out) = 0;
    virtual HRESULT RangeCheck(bool& out) = 0;
    virtual HRESULT RecordCoercions(bool& out) = 0;
    virtual HRESULT Simulate(bool& out) = 0;
    virtual HRESULT DriverSetup(std::string& out) = 0;
    // S_OK with null when the session names no module.
    virtual HRESULT SoftwareModule(std::shared_ptr<IIviSoftwareModule>& out) = 0;
};

// What Deserialize answers for a store file that is there but refused as hostile (nested too
// deeply): unlike a missing or unreadable store, it makes Initialize fail (message 25, "Invalid
// file format.", whose code this is).
inline constexpr HRESULT kConfigStoreRefused = static_cast<HRESULT>(0x8004705Cu);

class IIviConfigStore {
public:
    virtual ~IIviConfigStore() = default;
    virtual HRESULT ProcessDefaultLocation(std::string& out) = 0;
    virtual HRESULT MasterLocation(std::string& out) = 0;
    virtual HRESULT Deserialize(const std::string& location) = 0;
    // A failure means the store has no session of that name.
    virtual HRESULT GetDriverSession(const std::string& name, std::shared_ptr<IIviDriverSession>& out) = 0;
    // A failure or null means no module of that name.
    virtual HRESULT SoftwareModule(const std::string& name, std::shared_ptr<IIviSoftwareModule>& out) = 0;
};

} // namespace framework
