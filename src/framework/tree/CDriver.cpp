/*
 * Runs a driver session from Initialize to Close or final release, and answers lookups in the
 * tables the configuration step filled. Initialize reads the configuration, starts the trace and
 * opens the I/O, then builds and initialises the node tree; once initialized_ is set, a failing
 * step undoes the session. Close only asks the trace sink to close, and a later EndOfCall on the
 * sink carries that out. The options can be changed in between and put back from the snapshot
 * taken at configuration. Lookups rely on keys stored in lower case, except those in repCapNames_.
 */
#include "framework/tree/CDriver.h"

#include "framework/errors/CErrorReporter.h"
#include "framework/text/AsciiText.h"
#include "framework/trace/ComTraceListeners.h"
#include "platform/ComPtr.h"
#include "platform/ErrorInfo.h"

namespace framework {
namespace {

constexpr int kNotInitialized = 12, kUnknownOptionValue = 19, kIdQueryFailed = 27, kResetFailed = 28,
              kAlreadyInitialized = 30, kSimulationFixed = 31;

} // namespace

CDriver::CDriver() : traceSink_(std::make_unique<CTraceSink>()) {
    traceSink_->SetListenerFinder(std::make_shared<ComTraceListenerFinder>());
}

CDriver::~CDriver() = default;

CErrorReporter* CDriver::GetErrorReporter() {
    return share_->reporter.get();
}

void CDriver::SetErrorReporter(std::unique_ptr<CErrorReporter> reporter) {
    share_->reporter = std::move(reporter);
}

HRESULT CDriver::FinalConstruct() {
    // The hook runs first because it may still set maxCoercionRecords, which sizes the list below;
    // a negative limit reserves nothing. A failing hook does not stop the reservation, and its
    // result is what the caller gets.
    HRESULT hr = OnFinalConstruct();
    coercionRecords_.clear();
    coercionRecords_.reserve(maxCoercionRecords > 0 ? static_cast<std::size_t>(maxCoercionRecords) : 0);
    return hr;
}

void CDriver::FinalRelease() {
    endSessionOnRelease();
    OnFinalRelease();
    CNode::FinalRelease();
}

void CDriver::endSessionOnRelease() {
    // A call on a child in progress on another thread ends first.
    std::lock_guard<TreeLock> lock(share_->lock);
    // A release is no call of the client's: the error information its thread holds stays.
    CComPtr<IErrorInfo> pending;
    // GetErrorInfo takes the object off the thread, so it has to be put back at the end, after the
    // steps that may report errors of their own.
    GetErrorInfo(0, &pending);
    // The qualified name bypasses virtual dispatch, so an overriding Close does not run here. The
    // test on initialized_ keeps a driver that was never opened from reporting message 12.
    if (initialized_) CDriver::Close();
    traceSink_->EndOfCall(false); // carries out the close request of Close
    // Repeated here because Close is skipped for an uninitialised driver and returns before its
    // own ReleaseChildren when CloseChildren or OnClose fails.
    ReleaseChildren();
    SetErrorInfo(0, pending);
}

HRESULT CDriver::Initialize(const std::string* resourceName, bool idQuery, bool reset,
                            const std::string& optionString) {
    if (!resourceName) return ReportInvalidValue("Initialize", "ResourceName", std::int32_t{0});
    if (initialized_) return ReportErrorEx(kAlreadyInitialized, std::string());
    idQueryRequested_ = idQuery;
    resetRequested_ = reset;
    if (HRESULT hr = InitializeConfiguration(*resourceName, optionString); FAILED(hr)) return hr;
    // Checked only now because the store and the option string set the flag directly, without
    // put_InterchangeCheck and its own test.
    if (interchangeCheck_ && !interchangeCheckSupported)
        return ReportErrorEx(kUnknownOptionValue, "Interchange checking is not supported by the driver.",
                             "True");
    if (HRESULT hr = StartTrace(); FAILED(hr)) return hr;
    if (HRESULT hr = InitializeIO(); FAILED(hr)) return hr;

    // Set before the instrument is identified, since GetModel answers with an empty string while
    // this is false. Steps above return their error directly; those below go through fail.
    initialized_ = true;
    auto fail = [this](HRESULT hr) {
        CloseIO();
        initialized_ = false;
        // The children built for this session go, and so do the values cached for it.
        ReleaseChildren();
        ClearCache();
        return hr;
    };
    if (queryInstrumentStatus_)
        if (HRESULT hr = ClearInstrumentStatus(); FAILED(hr)) return fail(hr);
    if (HRESULT hr = IdentifyInstrument(); FAILED(hr)) return fail(hr);
    if (idQuery && !InstrumentSupported())
        return fail(ReportErrorEx(kIdQueryFailed, "Unrecognized model: " + model_ + "."));
    if (HRESULT hr = BuildNodeTree(this, nullptr); FAILED(hr)) return fail(hr);
    if (HRESULT hr = OnInitialize(); FAILED(hr)) return fail(hr);
    if (HRESULT hr = InitializeChildren(); FAILED(hr)) return fail(hr);
    HRESULT result = S_OK;
    if (reset) {
        // The reset's own HRESULT is replaced by message 28, and the whole session is undone: a
        // driver asked to reset does not stay open without it.
        if (FAILED(ResetThroughInterface())) return fail(ReportErrorEx(kResetFailed, std::string()));
    }
    return result;
}

HRESULT CDriver::Close() {
    if (!initialized_) return ReportErrorEx(kNotInitialized, std::string());
    traceSink_->RequestClose();
    CloseIO();
    ClearCache();
    driverSetup_.clear();
    // Cleared before the children close, so a failure in CloseChildren or OnClose still leaves the
    // driver closed, and a second Close reports message 12.
    initialized_ = false;
    if (HRESULT hr = CloseChildren(); FAILED(hr)) return hr;
    if (HRESULT hr = OnClose(); FAILED(hr)) return hr;
    return ReleaseChildren();
}

HRESULT CDriver::RestoreInitialOptions() {
    // Simulate goes last, so put_QueryInstrumentStatus still sees the current mode: a driver
    // simulating now but not at the start sets the flag without clearing the instrument's status.
    // put_Simulate here cannot refuse with message 31, as it gets the very value it compares with.
    const InitialOptions o = initialOptions_;
    if (HRESULT hr = put_Cache(o.cache); FAILED(hr)) return hr;
    if (HRESULT hr = put_InterchangeCheck(o.interchangeCheck); FAILED(hr)) return hr;
    if (HRESULT hr = put_QueryInstrumentStatus(o.queryInstrumentStatus); FAILED(hr)) return hr;
    if (HRESULT hr = put_RangeCheck(o.rangeCheck); FAILED(hr)) return hr;
    if (HRESULT hr = put_RecordCoercions(o.recordCoercions); FAILED(hr)) return hr;
    return put_Simulate(o.simulate);
}

void CDriver::resetFlags() {
    // The starting point that the store and then the option string overwrite. It differs from the
    // member initialisers, which are all false.
    cache_ = true;
    interchangeCheck_ = false;
    queryInstrumentStatus_ = false;
    rangeCheck_ = true;
    recordCoercions_ = false;
    simulate_ = false;
}

void CDriver::captureInitialOptions() {
    // The order must match the members of InitialOptions; all are bool, so a swapped pair would
    // compile unnoticed.
    initialOptions_ = {cache_,      interchangeCheck_, queryInstrumentStatus_,
                       rangeCheck_, recordCoercions_,  simulate_};
}

HRESULT CDriver::InvalidateAllAttributes() {
    if (CNode* root = GetRootPointer()) root->InvalidateNodeAttributes();
    return S_OK;
}

HRESULT CDriver::put_Cache(bool value) {
    cache_ = value;
    if (!value) InvalidateAllAttributes();
    return S_OK;
}

HRESULT CDriver::put_InterchangeCheck(bool value) {
    if (value && !interchangeCheckSupported)
        return ReportError(11, "VARIANT_TRUE", "val", "put_InterchangeCheck");
    interchangeCheck_ = value;
    return S_OK;
}

HRESULT CDriver::put_QueryInstrumentStatus(bool value) {
    // The flag is stored first and stays set even when clearing the status fails.
    queryInstrumentStatus_ = value;
    return value && !simulate_ ? ClearInstrumentStatus() : S_OK;
}

HRESULT CDriver::put_RangeCheck(bool value) {
    rangeCheck_ = value;
    return S_OK;
}

HRESULT CDriver::put_RecordCoercions(bool value) {
    recordCoercions_ = value;
    return S_OK;
}

HRESULT CDriver::put_Simulate(bool value) {
    // A session configured with simulation on cannot leave it: put_Simulate(false) gives message
    // 31. One configured with it off may switch on and back again.
    if (!value && initialOptions_.simulate) return ReportErrorEx(kSimulationFixed, std::string());
    simulate_ = value;
    return S_OK;
}

std::string CDriver::GetNextCoercionRecord() {
    // Switching recording off hides the stored records without deleting them. An empty result
    // means either that or an empty list.
    if (!recordCoercions_ || coercionRecords_.empty()) return std::string();
    std::string oldest = std::move(coercionRecords_.front());
    coercionRecords_.erase(coercionRecords_.begin());
    return oldest;
}

std::string CDriver::GetInitOption(const std::string& name) {
    auto it = initOptions_.find(text::toLower(name));
    return it == initOptions_.end() ? std::string() : it->second;
}

std::string CDriver::GetDriverSetupOption(const std::string& name) {
    auto it = driverSetupOptions_.find(text::toLower(name));
    return it == driverSetupOptions_.end() ? std::string() : it->second;
}

bool CDriver::GetConfigurableInitialSetting(const std::string& name, InitialSetting& value) {
    // On a miss `value` stays untouched. Keys were trimmed when loaded but `name` is not trimmed
    // here, so surrounding spaces make the lookup fail.
    auto it = initialSettings_.find(text::toLower(name));
    if (it == initialSettings_.end()) return false;
    value = it->second;
    return true;
}

namespace {

// The setting converted to one VARIANT type with the platform's variant conversion.
bool settingAs(CDriver& driver, const std::string& name, VARTYPE type, VARIANT& converted) {
    // Both are initialised before the lookup, so that clearing `raw` is valid even when no setting
    // was found. The callers ask for boolean, double and 32-bit types, which own no memory, so
    // `converted` needs no clearing.
    VARIANT raw;
    VariantInit(&raw);
    VariantInit(&converted);
    bool ok = driver.GetConfigurableInitialSetting(name, raw) &&
              SUCCEEDED(VariantChangeType(&converted, &raw, 0, type));
    VariantClear(&raw);
    return ok;
}

} // namespace

bool CDriver::GetConfigurableInitialSetting(const std::string& name, bool& value) {
    VARIANT v;
    if (!settingAs(*this, name, VT_BOOL, v)) return false;
    value = v.boolVal != 0;
    return true;
}

bool CDriver::GetConfigurableInitialSetting(const std::string& name, double& value) {
    VARIANT v;
    if (!settingAs(*this, name, VT_R8, v)) return false;
    value = v.dblVal;
    return true;
}

bool CDriver::GetConfigurableInitialSetting(const std::string& name, std::int32_t& value) {
    VARIANT v;
    if (!settingAs(*this, name, VT_I4, v)) return false;
    value = v.lVal;
    return true;
}

bool CDriver::GetConfigurableInitialSetting(const std::string& name, std::string& value) {
    InitialSetting setting;
    if (!GetConfigurableInitialSetting(name, setting)) return false;
    // Unlike the overloads above, this one converts nothing: an integer setting asked for as text
    // gives false.
    auto* s = std::get_if<std::string>(&setting);
    if (!s) return false;
    value = *s;
    return true;
}

std::string CDriver::GetPhysicalName(const std::string& virtualName) {
    auto it = virtualNames_.find(text::toLower(virtualName));
    std::string physical = it == virtualNames_.end() ? virtualName : it->second;
    // The qualifier up to the first "!!" is dropped, for unmapped names too: "A!!B1" gives "B1",
    // and a name without it comes back whole.
    auto bang = physical.find("!!");
    return bang == std::string::npos ? physical : physical.substr(bang + 2);
}

std::string CDriver::GetVirtualName(const std::string& physicalName) {
    auto it = physicalToVirtual_.find(text::toLower(physicalName));
    return it == physicalToVirtual_.end() ? physicalName : it->second;
}

std::string CDriver::GetVirtualName(const std::string& repCapName, const std::string& physicalName) {
    // Matched with its case as given, because LoadSoftwareModuleNames keeps the store's spelling.
    // For "A" and "B1" the key is "A!!B1"; without an entry the physical name itself is returned.
    auto it = repCapNames_.find(repCapName + "!!" + physicalName);
    return it == repCapNames_.end() ? physicalName : it->second;
}

} // namespace framework
