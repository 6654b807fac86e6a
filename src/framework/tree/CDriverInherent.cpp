// The inherent IVI defaults of the driver with their COM arguments.
#include "framework/tree/CDriver.h"

namespace framework {
namespace {

// The reporter's id for a null output pointer; the inserts are the method's name and the
// parameter's name.
constexpr int kNullPointer = 22;

} // namespace

// The expression is pasted into a member function, so it is evaluated on each call and can use the
// driver's fields directly. The method's own name becomes the first insert of the null report. The
// string is newly allocated and belongs to the caller; a failed allocation gives E_OUTOFMEMORY.
#define ZS_TEXT_GETTER(method, expression)                                                                   \
    HRESULT CDriver::method(BSTR* val) {                                                                     \
        if (!val) return ReportError(kNullPointer, #method, "val");                                          \
        *val = bstrFromUtf8(expression);                                                                     \
        return *val ? S_OK : E_OUTOFMEMORY;                                                                  \
    }
// While simulating, the manufacturer is the driver's vendor and the firmware revision is built
// from the driver's own: "1.2" gives "Sim1.2". The last getter calls the overload without
// arguments, which yields the record's text.
ZS_TEXT_GETTER(get_Description, description)
ZS_TEXT_GETTER(get_Revision, revision)
ZS_TEXT_GETTER(get_Vendor, vendor)
ZS_TEXT_GETTER(get_GroupCapabilities, groupCapabilities)
ZS_TEXT_GETTER(get_Identifier, identifier)
ZS_TEXT_GETTER(get_SupportedInstrumentModels, supportedModels)
ZS_TEXT_GETTER(get_InstrumentModel, model_)
ZS_TEXT_GETTER(get_InstrumentManufacturer, simulate_ ? vendor : instrumentManufacturer)
ZS_TEXT_GETTER(get_InstrumentFirmwareRevision, simulate_ ? "Sim" + revision : instrumentFirmwareRevision)
ZS_TEXT_GETTER(get_LogicalName, logicalName_)
ZS_TEXT_GETTER(get_IoResourceDescriptor, ioResourceDescriptor_)
ZS_TEXT_GETTER(get_DriverSetup, driverSetup_)
ZS_TEXT_GETTER(GetNextCoercionRecord, GetNextCoercionRecord())
#undef ZS_TEXT_GETTER

#define ZS_FLAG_GETTER(method, flag)                                                                         \
    HRESULT CDriver::method(VARIANT_BOOL* val) {                                                             \
        if (!val) return ReportError(kNullPointer, #method, "val");                                          \
        *val = flag ? VARIANT_TRUE : VARIANT_FALSE;                                                          \
        return S_OK;                                                                                         \
    }
ZS_FLAG_GETTER(get_Initialized, initialized_)
ZS_FLAG_GETTER(get_Cache, cache_)
ZS_FLAG_GETTER(get_InterchangeCheck, interchangeCheck_)
ZS_FLAG_GETTER(get_QueryInstrumentStatus, queryInstrumentStatus_)
ZS_FLAG_GETTER(get_RangeCheck, rangeCheck_)
ZS_FLAG_GETTER(get_RecordCoercions, recordCoercions_)
ZS_FLAG_GETTER(get_Simulate, simulate_)
#undef ZS_FLAG_GETTER

HRESULT CDriver::get_SpecificationMajorVersion(LONG* val) {
    if (!val) return ReportError(kNullPointer, "get_SpecificationMajorVersion", "val");
    *val = specificationMajorVersion;
    return S_OK;
}

HRESULT CDriver::get_SpecificationMinorVersion(LONG* val) {
    if (!val) return ReportError(kNullPointer, "get_SpecificationMinorVersion", "val");
    *val = specificationMinorVersion;
    return S_OK;
}

HRESULT CDriver::GetNextInterchangeWarning(BSTR* pbstrWarning) {
    // The output is cleared before the refusal, so a caller that frees the string after a failure
    // frees null and not a stray pointer.
    if (!pbstrWarning) return ReportError(kNullPointer, "GetNextInterchangeWarning", "pbstrWarning");
    *pbstrWarning = nullptr;
    return NotSupported("GetNextInterchangeWarning");
}

HRESULT CDriver::get_NativeCHandle(LONG* val) {
    if (!val) return ReportError(kNullPointer, "get_NativeCHandle", "val");
    *val = 0;
    return NotSupported("get_NativeCHandle");
}

HRESULT CDriver::Disable() {
    // Simulation has no instrument to act on, so the call succeeds without doing anything.
    return simulate_ ? S_OK : NotSupported("Disable");
}

HRESULT CDriver::Reset() {
    // The refusal comes before any state is touched, so a failed reset leaves the nodes and their
    // caches as they were.
    if (!simulate_) return NotSupported("Reset");
    ResetNodeStates();
    // The node states are reset first, then the cached attributes of the whole tree are
    // invalidated, so values cached before the reset no longer count as valid. The root pointer is
    // null until a tree is built, and then there is nothing to invalidate.
    if (CNode* root = GetRootPointer()) root->InvalidateNodeAttributes();
    return S_OK;
}

HRESULT CDriver::ResetWithDefaults() {
    // The initial options are restored only after a successful reset. Without simulation, Reset
    // fails and the current options stay.
    if (HRESULT hr = Reset(); FAILED(hr)) return hr;
    return RestoreInitialOptions();
}

HRESULT CDriver::SelfTest(SHORT* TestResult, BSTR* TestMessage) {
    // The message pointer is checked first, so when both are null the error names TestMessage.
    // Both outputs are then cleared before the simulation check, which leaves them defined when
    // the call is refused.
    if (!TestMessage) return ReportError(kNullPointer, "SelfTest", "TestMessage");
    if (!TestResult) return ReportError(kNullPointer, "SelfTest", "TestResult");
    *TestResult = 0;
    *TestMessage = nullptr;
    if (!simulate_) return NotSupported("SelfTest");
    *TestMessage = bstrFromUtf8("Selftest passed");
    return S_OK;
}

HRESULT CDriver::ErrorQuery(LONG* ErrorCode, BSTR* ErrorMessage) {
    if (!ErrorMessage) return ReportError(kNullPointer, "ErrorQuery", "ErrorMessage");
    if (!ErrorCode) return ReportError(kNullPointer, "ErrorQuery", "ErrorCode");
    *ErrorCode = 0;
    *ErrorMessage = nullptr;
    // As in SelfTest, the outputs already hold 0 and null here, so a refusal hands back no stale
    // code or message.
    if (!simulate_) return NotSupported("ErrorQuery");
    *ErrorMessage = bstrFromUtf8("No error.");
    return S_OK;
}

bool CDriver::GetConfigurableInitialSetting(const std::string& name, VARIANT& value) {
    InitialSetting setting;
    // The typed overload finds the setting; for an unknown name the caller's VARIANT is left
    // untouched.
    if (!GetConfigurableInitialSetting(name, setting)) return false;
    // Frees what the VARIANT held, such as an earlier BSTR, before it is overwritten. The caller
    // must therefore pass an initialised VARIANT, since VariantClear reads its type tag.
    VariantClear(&value);
    std::visit(
        [&value](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The tag is chosen from the type the setting holds, not from its text: an int32 5
            // leaves as VT_I4, a double 2.5 as VT_R8, and the string "5" as a BSTR that the caller
            // must free.
            if constexpr (std::is_same_v<T, std::string>) {
                value.vt = VT_BSTR;
                value.bstrVal = bstrFromUtf8(v);
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                value.vt = VT_I4;
                value.lVal = v;
            } else if constexpr (std::is_same_v<T, double>) {
                value.vt = VT_R8;
                value.dblVal = v;
            } else {
                // Whatever is neither string, int32 nor double leaves as VT_I2.
                value.vt = VT_I2;
                value.iVal = v;
            }
        },
        setting);
    return true;
}

} // namespace framework
