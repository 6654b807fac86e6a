/*
 * Builds COM strings and arrays from core results in a local first and touches the caller's slot
 * only once that has worked. Allocation failures return what ReportError gives for message 20.
 */
#include "driver/HookResults.h"

#include <algorithm>

#include "framework/tree/CNode.h"
#include "link/errors/ZeltoException.h"

namespace driver {
namespace {

constexpr int kOutOfMemory = 20;
constexpr std::int32_t kInternalError = static_cast<std::int32_t>(0x80044000u);

} // namespace

// Overwrites *out without freeing it, so it suits only slots that hold nothing to release.
HRESULT StoreText(framework::CNode& node, const std::string& text, BSTR* out) {
    BSTR made = bstrFromUtf8(text);
    if (!made) return node.ReportError(kOutOfMemory);
    *out = made;
    return S_OK;
}

HRESULT ReplaceText(framework::CNode& node, const std::string& text, BSTR* inOut) {
    BSTR made = bstrFromUtf8(text);
    if (!made) return node.ReportError(kOutOfMemory);
    // SysFreeString accepts null, so an empty slot needs no test.
    SysFreeString(*inOut);
    *inOut = made;
    return S_OK;
}

HRESULT ReplaceArray(framework::CNode& node, const std::vector<std::int32_t>& values, SAFEARRAY** inOut) {
    // An empty vector gives an array of zero elements, not a null pointer.
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
    if (!array) return node.ReportError(kOutOfMemory);
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        // Nothing else owns the new array yet, so it is destroyed before the throw.
        SafeArrayDestroy(array);
        throw Wardek::ZeltoException(kInternalError, "Failed to convert vector to SAFEARRAY");
    }
    std::copy(values.begin(), values.end(), static_cast<std::int32_t*>(data));
    SafeArrayUnaccessData(array);
    // A locked array cannot be freed; it stays the caller's, and only the slot is reused.
    if (*inOut) SafeArrayDestroy(*inOut);
    *inOut = array;
    return S_OK;
}

} // namespace driver
