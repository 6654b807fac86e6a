/*
 * Passes the questions put to a repeated-capability node on to the driver at the root of its tree.
 * GetDriver finds that driver through the root pointer, and ask either runs the question on it or
 * returns a fixed detached answer: null, an empty string, false or S_OK. GetErrorReporter reads
 * the shared tree state instead, so it needs no driver, and GetPath builds its text once from the
 * parent's path and the node's own name and then keeps it.
 */
#include "framework/tree/CRepCap.h"

#include "framework/errors/CErrorReporter.h"

namespace framework {

// A null result is what makes ask treat the node as detached. The root is read afresh on each
// call, so a node that loses its root gives the detached answers from its next question on.
CDriver* CRepCap::GetDriver() {
    CNode* root = GetRootPointer();
    return root ? root->GetDriver() : nullptr;
}

namespace {

// The driver's answer while attached, the detached answer otherwise.
template <typename F, typename R> auto ask(CRepCap& node, F question, R detached) {
    CDriver* driver = node.GetDriver();
    // The question runs before ask returns, so the lambdas may hold the caller's arguments by
    // reference. On a detached node it does not run at all.
    return driver ? question(*driver) : detached;
}

} // namespace

CTraceSink* CRepCap::GetTraceSink() {
    return ask(
        *this, [](CDriver& d) { return d.GetTraceSink(); }, static_cast<CTraceSink*>(nullptr));
}
// Does not go through ask, because GetDriver gives null once the node is detached while share_
// still holds the reporter. The pointer is borrowed from the share, and a node without a share
// gives null.
CErrorReporter* CRepCap::GetErrorReporter() {
    return share_ ? share_->reporter.get() : nullptr;
}
std::string CRepCap::GetModel() {
    return ask(
        *this, [](CDriver& d) { return d.GetModel(); }, std::string());
}
std::string CRepCap::GetIoResourceDescriptor() {
    return ask(
        *this, [](CDriver& d) { return d.GetIoResourceDescriptor(); }, std::string());
}
std::string CRepCap::GetInitOption(const std::string& n) {
    return ask(
        *this, [&](CDriver& d) { return d.GetInitOption(n); }, std::string());
}
std::string CRepCap::GetDriverSetupOption(const std::string& n) {
    return ask(
        *this, [&](CDriver& d) { return d.GetDriverSetupOption(n); }, std::string());
}
// A detached node returns false and leaves v as the caller set it. The four overloads below differ
// only in the type of v.
bool CRepCap::GetConfigurableInitialSetting(const std::string& n, bool& v) {
    return ask(
        *this, [&](CDriver& d) { return d.GetConfigurableInitialSetting(n, v); }, false);
}
bool CRepCap::GetConfigurableInitialSetting(const std::string& n, double& v) {
    return ask(
        *this, [&](CDriver& d) { return d.GetConfigurableInitialSetting(n, v); }, false);
}
bool CRepCap::GetConfigurableInitialSetting(const std::string& n, std::int32_t& v) {
    return ask(
        *this, [&](CDriver& d) { return d.GetConfigurableInitialSetting(n, v); }, false);
}
bool CRepCap::GetConfigurableInitialSetting(const std::string& n, std::string& v) {
    return ask(
        *this, [&](CDriver& d) { return d.GetConfigurableInitialSetting(n, v); }, false);
}
bool CRepCap::GetConfigurableInitialSetting(const std::string& n, VARIANT& v) {
    return ask(
        *this, [&](CDriver& d) { return d.GetConfigurableInitialSetting(n, v); }, false);
}
std::string CRepCap::GetPhysicalName(const std::string& n) {
    return ask(
        *this, [&](CDriver& d) { return d.GetPhysicalName(n); }, std::string());
}
// The one-argument virtual name of a repeated capability is the driver's physical-name look-up.
std::string CRepCap::GetVirtualName(const std::string& n) {
    return GetPhysicalName(n);
}
std::string CRepCap::GetVirtualName(const std::string& r, const std::string& p) {
    return ask(
        *this, [&](CDriver& d) { return d.GetVirtualName(r, p); }, std::string());
}
// A detached node reports this switch and the five below as off.
bool CRepCap::IsCacheEnabled() {
    return ask(
        *this, [](CDriver& d) { return d.IsCacheEnabled(); }, false);
}
bool CRepCap::IsInterchangeCheckEnabled() {
    return ask(
        *this, [](CDriver& d) { return d.IsInterchangeCheckEnabled(); }, false);
}
bool CRepCap::IsQueryInstrumentStatusEnabled() {
    return ask(
        *this, [](CDriver& d) { return d.IsQueryInstrumentStatusEnabled(); }, false);
}
bool CRepCap::IsRangeCheckEnabled() {
    return ask(
        *this, [](CDriver& d) { return d.IsRangeCheckEnabled(); }, false);
}
bool CRepCap::IsRecordCoercionsEnabled() {
    return ask(
        *this, [](CDriver& d) { return d.IsRecordCoercionsEnabled(); }, false);
}
bool CRepCap::IsSimulating() {
    return ask(
        *this, [](CDriver& d) { return d.IsSimulating(); }, false);
}
std::vector<std::string>* CRepCap::GetCoercionList() {
    return ask(
        *this, [](CDriver& d) { return d.GetCoercionList(); },
        static_cast<std::vector<std::string>*>(nullptr));
}
const CMethodKey* CRepCap::CurrentCallContext() {
    return ask(
        *this, [](CDriver& d) { return d.CurrentCallContext(); }, static_cast<const CMethodKey*>(nullptr));
}

// S_OK from a detached node means that no instrument was asked, not that one reported no errors.
HRESULT CRepCap::PollInstrumentErrors() {
    return ask(
        *this, [](CDriver& d) { return d.PollInstrumentErrors(); }, HRESULT{S_OK});
}

std::string CRepCap::GetPath() {
    // An empty path_ can only mean not built yet, since a built path has at least its brackets. A
    // path built while attached still answers after the node is detached.
    if (!path_.empty()) return path_;
    std::string parentPath = GetParent() ? GetParent()->GetPath() : std::string();
    // With parent path P, class name C and virtual name v the result is P.C[v]. Without a parent,
    // or with an empty parent path, it is C[v] with no leading dot.
    if (!parentPath.empty()) parentPath += ".";
    path_ = parentPath + GetClassName() + "[" + GetVirtualName(physicalName_) + "]";
    return path_;
}

} // namespace framework
