/*
 * Builds, walks and takes apart the tree of driver objects, and gives each node its model checks,
 * cache invalidation and error reports. BuildNodeTree links a node to its root and parent, then
 * creates children from the repeated-capability table and recurses into them. InitializeChildren
 * and CloseChildren run over the finished tree, and ReleaseChildren undoes the links and drops the
 * references. A node holds references on its root and parent while they hold references on it, so
 * ReleaseChildren must run to break these cycles.
 */
#include "framework/tree/CNode.h"

#include <cstdio>

#include "framework/enums/EnumCommandConverter.h"
#include "framework/errors/CErrorReporter.h"
#include "framework/text/AsciiText.h"
#include "framework/tree/CRepCap.h"

namespace framework {

TreeShare::TreeShare() = default;
TreeShare::~TreeShare() = default;

CNode::~CNode() = default;

void CNode::FinalRelease() {
    if (parent_) SetRootNode(nullptr);
    SetOwnerUnknown(nullptr);
}

// A node that is its own root takes no reference, as it would otherwise keep itself alive. The
// link is changed and the new reference taken before the old root is released, because that
// release may destroy the old root.
void CNode::SetRootNode(CNode* root) {
    if (root == root_) return;
    CNode* old = root_;
    root_ = root;
    if (root && root != this) {
        root->AddTreeReference();
        share_ = root->share_; // kept after detaching, so the node still locks
    }
    if (old && old != this) old->ReleaseTreeReference();
}

// The same order as in SetRootNode: new link, new reference, then release. Passing null only
// detaches.
void CNode::SetOwnerUnknown(CNode* parent) {
    if (parent == parent_) return;
    CNode* old = parent_;
    parent_ = parent;
    if (parent) parent->AddTreeReference();
    if (old) old->ReleaseTreeReference();
}

bool CNode::IsModelSupported() {
    // Before initialisation the answer is false, and the model is not asked for.
    return IsInitialized() && GetModelFamilyTable().isModel(GetModel());
}

bool CNode::IsModelInFamily(const std::string& family) {
    return IsInitialized() && IsModelOfFamily(GetModel(), family);
}

bool CNode::IsModel(const std::string& model) {
    return IsInitialized() && GetModel() == model;
}

bool CNode::IsModelOfFamily(const std::string& model, const std::string& family) {
    return GetModelFamilyTable().isModelOfFamily(model, family);
}

namespace {
// Made at load rather than on the first call (see platform/ForkGuard.h); no static initialiser
// asks a node for its families.
const ModelFamilyTable noFamilies;
} // namespace

// The default for products without families; a product's node overrides it. The table is returned
// by reference and must outlive the call.
const ModelFamilyTable& CNode::GetModelFamilyTable() {
    return noFamilies;
}

bool CNode::BoolToCommand(std::int16_t value, std::string& command) {
    return VariantBoolConverter().ValueToCommand(GetModel(), value, command);
}

bool CNode::CommandToBool(const std::string& command, std::int16_t& value) {
    // The converter works on 32 bits, so its result goes through a local; on failure the caller's
    // value stays unchanged.
    std::int32_t v = 0;
    if (!VariantBoolConverter().CommandToValue(GetModel(), command, v)) return false;
    value = static_cast<std::int16_t>(v);
    return true;
}

HRESULT CNode::GetRepCapPhysicalNames(const std::string&, std::vector<std::string>&) {
    return S_OK;
}

// The links come first because the children are given this node's root pointer in turn. Building
// again replaces the children of each class in the table.
HRESULT CNode::BuildNodeTree(CNode* root, CNode* parent) {
    SetRootNode(root);
    SetOwnerUnknown(parent);
    ResetNodeState();
    HRESULT hr = S_OK;
    const RepCapTableEntry* const* table = GetRepCapTable();
    for (; table && *table && SUCCEEDED(hr); ++table) {
        const RepCapTableEntry& row = **table;
        std::vector<std::string> names;
        // Both a null pointer and an empty string end the static names.
        for (const char* const* s = row.staticNames ? row.staticNames() : nullptr; s && *s && **s; ++s)
            names.emplace_back(*s);
        std::vector<std::string> dynamic;
        hr = GetRepCapPhysicalNames(row.className, dynamic);
        if (FAILED(hr)) break;
        // Indexes run on across both lists: with two static and three dynamic names, the dynamic
        // ones get 2 to 4.
        names.insert(names.end(), dynamic.begin(), dynamic.end());
        // The children built so far are filed at once, so that a failure part-way still leaves
        // every built child where ReleaseChildren finds it.
        std::vector<CNode*>& children = children_[row.className];
        // The count check in FindChild would miss a rebuild that yields as many children as
        // before, and the index would then hand out released pointers.
        childIndex_.erase(row.className);
        for (CNode* old : children) {
            // The subtree is detached first; its references on the nodes above would otherwise
            // keep the old child alive after Release.
            old->ReleaseChildren();
            old->Release();
        }
        children.clear();
        for (std::size_t i = 0; i < names.size(); ++i) {
            CRepCap* child = row.create ? row.create() : nullptr;
            if (!child) {
                hr = E_OUTOFMEMORY;
                break;
            }
            // This is the list's own reference, given back by Release in ReleaseChildren or on a
            // rebuild.
            child->AddRef();
            children.push_back(child);
            CNode* node = child;
            // The name and index are set before the child builds its own subtree, so its hooks can
            // already use them.
            node->AttachAs(names[i], static_cast<std::int32_t>(i));
            hr = node->BuildNodeTree(GetRootNode(), this);
            if (FAILED(hr)) break;
        }
    }
    return hr;
}

HRESULT CNode::InitializeChildren() {
    for (auto& [cls, children] : children_)
        for (CNode* child : children) {
            // A child is initialised before its own children, and the first failure ends the walk.
            // The node it is called on is not initialised here.
            if (HRESULT hr = child->OnInitialize(); FAILED(hr)) return hr;
            if (HRESULT hr = child->InitializeChildren(); FAILED(hr)) return hr;
        }
    return S_OK;
}

HRESULT CNode::CloseChildren() {
    for (auto& [cls, children] : children_)
        for (CNode* child : children) {
            // The reverse of initialisation: the deepest nodes close first, while their parents
            // are still open.
            if (HRESULT hr = child->CloseChildren(); FAILED(hr)) return hr;
            if (HRESULT hr = child->OnClose(); FAILED(hr)) return hr;
        }
    return S_OK;
}

HRESULT CNode::ReleaseChildren() {
    HRESULT hr = S_OK;
    const RepCapTableEntry* const* table = GetRepCapTable();
    for (; table && *table; ++table) {
        auto it = children_.find((*table)->className);
        if (it == children_.end()) continue;
        // The list is taken out of the map before any child is released, so a look-up made
        // meanwhile cannot find a child that is going away.
        std::vector<CNode*> children = std::move(it->second);
        children_.erase(it);
        childIndex_.erase((*table)->className);
        for (CNode* child : children) {
            HRESULT childResult = child->ReleaseChildren();
            // The walk goes on after a failure so that each child is still released; the first
            // error is the one returned.
            if (FAILED(childResult) && SUCCEEDED(hr)) hr = childResult;
            child->Release();
        }
    }
    // Comes last, since dropping these references may destroy the nodes above.
    SetRootNode(nullptr);
    SetOwnerUnknown(nullptr);
    return hr;
}

void CNode::ResetNodeStates() {
    ResetNodeState();
    for (auto& [cls, children] : children_)
        for (CNode* child : children)
            child->ResetNodeStates();
}

void CNode::InvalidateNodeAttributes() {
    for (auto& [key, entry] : cache_)
        entry->Invalidate();
    for (auto& [cls, children] : children_)
        for (CNode* child : children)
            child->InvalidateNodeAttributes();
}

const std::vector<CNode*>* CNode::GetChildren(const std::string& className) const {
    auto it = children_.find(className);
    return it == children_.end() ? nullptr : &it->second;
}

CNode* CNode::FindChild(const std::string& className, std::string_view physicalName) const {
    const std::vector<CNode*>* children = GetChildren(className);
    if (!children) return nullptr;
    ChildIndex& index = childIndex_[className];
    // The count also catches a list filled part-way since the index was made.
    if (index.count != children->size()) {
        // Rebuilt when the sizes differ: an index made at 3 children is stale once the list holds
        // 5. The cast below holds because BuildNodeTree files only CRepCap objects.
        index.byName.reset(children->size());
        for (CNode* child : *children)
            index.byName.insert(static_cast<CRepCap*>(child)->PhysicalName(), child);
        index.count = children->size();
    }
    return index.byName.find(physicalName);
}

HRESULT CNode::ReportErrorV(int id, const std::vector<std::string>& inserts) {
    return ReportErrorExV(id, std::string(), inserts);
}

HRESULT CNode::ReportErrorExV(int id, const std::string& extra, const std::vector<std::string>& inserts) {
    CErrorReporter* reporter = GetErrorReporter();
    // Without a reporter the caller still gets the id's HRESULT, but no text is recorded.
    if (!reporter) return CErrorReporter::ResultOfId(id);
    return reporter->ReportErrorExV(id, extra, inserts);
}

namespace {

constexpr int kInvalidValue = 8;

} // namespace

HRESULT CNode::ReportInvalidValue(const std::string& m, const std::string& p, std::uint8_t v) {
    return ReportInvalidValue(m, p, text::printed("%d", static_cast<int>(v)));
}
HRESULT CNode::ReportInvalidValue(const std::string& m, const std::string& p, std::int16_t v) {
    return ReportInvalidValue(m, p, text::printed("%d", static_cast<int>(v)));
}
HRESULT CNode::ReportInvalidValue(const std::string& m, const std::string& p, std::int32_t v) {
    return ReportInvalidValue(m, p, text::printed("%d", static_cast<int>(v)));
}
HRESULT CNode::ReportInvalidValue(const std::string& m, const std::string& p, float v) {
    // The float is widened first, so its rounding shows: 0.1f prints as 0.100000001490116, while
    // the double 0.1 prints as 0.1.
    return ReportInvalidValue(m, p, text::printed("%.15g", static_cast<double>(v)));
}
HRESULT CNode::ReportInvalidValue(const std::string& m, const std::string& p, double v) {
    return ReportInvalidValue(m, p, text::printed("%.15g", v));
}
HRESULT CNode::ReportInvalidValue(const std::string& m, const std::string& p, const std::string& v) {
    // The numeric overloads end here. The inserts are ordered value, method, parameter, unlike
    // this function's own arguments.
    return ReportErrorEx(kInvalidValue, std::string(), v, m, p);
}

HRESULT CNode::ReportIoError() {
    // The pending error's description is read at the time of the call and becomes the insert.
    return ReportError(45, CErrorReporter::PendingErrorDescription());
}
HRESULT CNode::ReportIoTimeout() {
    return ReportError(46, CErrorReporter::PendingErrorDescription());
}

} // namespace framework
