#pragma once
// The base of every COM object of the driver: the tree links (root, parent, children by class
// name), the node's attribute cache, and the virtual interface through which method bodies and
// product hooks reach the framework. The driver (CDriver) is the root; repeated-capability
// objects (CRepCap) are its children.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/cache/CCacheEntry.h"
#include "framework/tree/FrameworkInterfaces.h"
#include "framework/tree/ModelFamilyTable.h"
#include "framework/tree/TreeShare.h"
#include "link/utils/NameTable.h"
#include "platform/Unknown.h"
#include "platform/Variant.h"

namespace framework {

class CDriver;
class CErrorReporter;
class CRepCap;
class CTraceSink;

// One row of a node's repeated-capability table.
struct RepCapTableEntry {
    const char* className;
    CRepCap* (*create)();                // a new, unattached instance, or null
    const char* const* (*staticNames)(); // names ended by an empty string
};

class CNode : public IUnknown, public IInstrErrorPoller, public ICallContextProvider {
public:
    CNode() : share_(std::make_shared<TreeShare>()) {}
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;
    virtual ~CNode();
    using IUnknown::QueryInterface;

    // QueryInterface, AddRef and Release come from the concrete COM class.

    virtual HRESULT FinalConstruct() { return S_OK; }
    virtual void FinalRelease();
    virtual HRESULT OnInitialize() = 0;
    virtual HRESULT OnClose() = 0;
    virtual CDriver* GetDriver() = 0;
    virtual CNode* GetRootNode() = 0;
    virtual void ResetNodeState() {}
    virtual void SetRootNode(CNode* root);
    virtual void SetOwnerUnknown(CNode* parent);
    // The references a node holds on the nodes above it. They count, except on the driver: its
    // references are its clients' alone, so that their last release ends the session and frees the
    // tree (the driver detaches every node before it goes).
    virtual void AddTreeReference() { AddRef(); }
    virtual void ReleaseTreeReference() { Release(); }
    virtual bool IsRoot() const { return root_ == this; }
    virtual CTraceSink* GetTraceSink() = 0;
    virtual CErrorReporter* GetErrorReporter() = 0;
    virtual std::string GetClassName() = 0;

    virtual std::string GetModel() = 0;
    virtual std::string GetIoResourceDescriptor() = 0;
    virtual std::string GetInitOption(const std::string& name) = 0;
    virtual std::string GetDriverSetupOption(const std::string& name) = 0;
    virtual bool GetConfigurableInitialSetting(const std::string& name, bool& value) = 0;
    virtual bool GetConfigurableInitialSetting(const std::string& name, double& value) = 0;
    virtual bool GetConfigurableInitialSetting(const std::string& name, std::int32_t& value) = 0;
    virtual bool GetConfigurableInitialSetting(const std::string& name, std::string& value) = 0;
    virtual bool GetConfigurableInitialSetting(const std::string& name, VARIANT& value) = 0;
    virtual std::string GetPhysicalName(const std::string& virtualName) = 0;
    virtual std::string GetVirtualName(const std::string& physicalName) = 0;
    virtual std::string GetVirtualName(const std::string& repCapName, const std::string& physicalName) = 0;
    virtual bool IsInitialized() = 0;
    virtual bool IsCacheEnabled() = 0;
    virtual bool IsInterchangeCheckEnabled() = 0;
    virtual bool IsQueryInstrumentStatusEnabled() = 0;
    virtual bool IsRangeCheckEnabled() = 0;
    virtual bool IsRecordCoercionsEnabled() = 0;
    virtual bool IsSimulating() = 0;

    // Model checks against the product's model family table.
    virtual bool InstrumentSupported() { return IsModelSupported(); }
    virtual bool IsModelSupported();
    virtual bool InstrumentInFamily(const std::string& family) { return IsModelInFamily(family); }
    virtual bool IsModelInFamily(const std::string& family);
    virtual bool InstrumentIsModel(const std::string& model) { return IsModel(model); }
    virtual bool IsModel(const std::string& model);
    virtual bool ModelInFamily(const std::string& model, const std::string& family) {
        return IsModelOfFamily(model, family);
    }
    virtual bool IsModelOfFamily(const std::string& model, const std::string& family);
    virtual const ModelFamilyTable& GetModelFamilyTable();

    // The VARIANT_BOOL command texts of the node's model.
    bool BoolToCommand(std::int16_t value, std::string& command);
    bool CommandToBool(const std::string& command, std::int16_t& value);

    // Appends the physical names of one repeated-capability class.
    virtual HRESULT GetRepCapPhysicalNames(const std::string& className, std::vector<std::string>& names);
    // Null-terminated rows.
    virtual const RepCapTableEntry* const* GetRepCapTable() = 0;
    virtual std::vector<std::string>* GetCoercionList() = 0;
    virtual std::string GetPath() { return std::string(); }

    // Error-report conveniences: each returns the HRESULT the reporter made.
    template <typename... Inserts> HRESULT ReportError(int id, const Inserts&... inserts) {
        return ReportErrorV(id, {std::string(inserts)...});
    }
    template <typename... Inserts>
    HRESULT ReportErrorEx(int id, const std::string& extra, const Inserts&... inserts) {
        return ReportErrorExV(id, extra, {std::string(inserts)...});
    }
    virtual HRESULT ReportErrorV(int id, const std::vector<std::string>& inserts);
    virtual HRESULT ReportErrorExV(int id, const std::string& extra, const std::vector<std::string>& inserts);
    virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                                       std::uint8_t value);
    virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                                       std::int16_t value);
    virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                                       std::int32_t value);
    virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter, float value);
    virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter, double value);
    virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                                       const std::string& value);
    virtual HRESULT ReportIoError();
    virtual HRESULT ReportIoTimeout();

    // Tree walks.
    HRESULT BuildNodeTree(CNode* root, CNode* parent);
    HRESULT InitializeChildren();
    HRESULT CloseChildren();
    HRESULT ReleaseChildren();
    void ResetNodeStates();
    void InvalidateNodeAttributes();

    // The children filed under a class name, or null when the class has no entry.
    const std::vector<CNode*>* GetChildren(const std::string& className) const;
    // The first child filed under a class name whose physical name is `physicalName`, letter case
    // ignored (ASCII only), as a walk of the children in order finds it; null when none. Found
    // through an index of the class's names, made on its first look-up after its children changed
    // (walking a hundred thousand children took a millisecond a name); used under the tree lock.
    CNode* FindChild(const std::string& className, std::string_view physicalName) const;
    CNode* GetParent() const { return parent_; }
    CNode* GetRootPointer() const { return root_; }

    // The node's cache entry of a member key, created invalid on first use. A key used with
    // another value type than before gets a fresh entry of the new type.
    template <typename T> CCacheEntry<T>* GetCacheEntry(const std::string& memberKey) {
        auto& slot = cache_[memberKey];
        auto* typed = dynamic_cast<CCacheEntry<T>*>(slot.get());
        if (!typed) {
            auto fresh = std::make_unique<CCacheEntry<T>>();
            typed = fresh.get();
            slot = std::move(fresh);
        }
        return typed;
    }
    std::size_t CacheSize() const { return cache_.size(); }
    void ClearCache() { cache_.clear(); }

    // The lock and the call stack of this node's tree.
    const std::shared_ptr<TreeShare>& GetTreeShare() const { return share_; }
    // Whether the tree is another process's: in a child of fork(), the parent's driver objects. Such
    // a node answers no call (the call frame refuses it before it takes the tree's lock) and its last
    // release leaves it as it is (platform/ComObject.h).
    bool BelongsToOtherProcess() const { return share_->generation != forking::generation(); }

protected:
    // Called when the node becomes part of a tree; a repeated-capability node takes its name.
    virtual void AttachAs(const std::string& /*physicalName*/, std::int32_t /*index*/) {}

    std::shared_ptr<TreeShare> share_;

private:
    CNode* root_ = nullptr;
    CNode* parent_ = nullptr;
    std::unordered_map<std::string, std::vector<CNode*>> children_;
    // By class name; dropped wherever children_ changes. The names are the children's own.
    struct ChildIndex {
        utils::NameTable<CNode*, utils::CaselessText> byName;
        std::size_t count = 0; // of the children indexed
    };
    mutable std::unordered_map<std::string, ChildIndex> childIndex_;
    std::unordered_map<std::string, std::unique_ptr<CCacheEntryBase>> cache_;
};

} // namespace framework
