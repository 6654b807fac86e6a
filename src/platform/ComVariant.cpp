/*
 * Builds, copies and moves VARIANT values whose vt tag and payload are set together, so that the
 * destructor's VariantClear can release what they hold. Copies go through VariantCopy, while
 * moves, Detach and Attach carry the raw bytes over and reset the source, which leaves one owner.
 */
#include "platform/ComVariant.h"

#include "platform/Unknown.h"

#include <cstring>

namespace {
// T is deduced from both the field and the value, so a value of another type fails to compile
// rather than being converted.
template <class T> void setScalar(VARIANT& v, VARTYPE type, T VARIANT::*field, T value) {
    VariantInit(&v);
    v.vt = type;
    v.*field = value;
}
} // namespace

CComVariant::CComVariant(bool value) {
    setScalar(*this, VT_BOOL, &VARIANT::boolVal, value ? VARIANT_TRUE : VARIANT_FALSE);
}
CComVariant::CComVariant(int value) {
    setScalar(*this, VT_I4, &VARIANT::lVal, value);
}
CComVariant::CComVariant(LONG value, VARTYPE type) {
    // A tag other than VT_INT or VT_ERROR falls back to VT_I4: passing VT_BOOL also gives VT_I4.
    setScalar(*this, (type == VT_INT || type == VT_ERROR) ? type : VARTYPE{VT_I4}, &VARIANT::lVal, value);
}
CComVariant::CComVariant(SHORT value) {
    setScalar(*this, VT_I2, &VARIANT::iVal, value);
}
CComVariant::CComVariant(ULONG value) {
    setScalar(*this, VT_UI4, &VARIANT::ulVal, value);
}
CComVariant::CComVariant(double value) {
    setScalar(*this, VT_R8, &VARIANT::dblVal, value);
}
CComVariant::CComVariant(float value) {
    setScalar(*this, VT_R4, &VARIANT::fltVal, value);
}

// A string_view cannot be built from a null pointer, so null is replaced first.
CComVariant::CComVariant(const char* utf8) : CComVariant(std::string_view(utf8 == nullptr ? "" : utf8)) {}

CComVariant::CComVariant(std::string_view utf8) {
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = bstrFromUtf8(utf8);
}

CComVariant::CComVariant(const OLECHAR* text) {
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = SysAllocString(text);
}

CComVariant::CComVariant(IUnknown* unknown) {
    VariantInit(this);
    vt = VT_UNKNOWN;
    punkVal = unknown;
    // This reference balances the Release that VariantClear makes on destruction.
    if (unknown) unknown->AddRef();
}

CComVariant::CComVariant(const VARIANT& other) {
    // VariantCopy clears its destination first, so vt must be valid before the call.
    VariantInit(this);
    VariantCopy(this, &other);
}

CComVariant::CComVariant(CComVariant&& other) noexcept {
    std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&other), sizeof(VARIANT));
    VariantInit(&other);
}

CComVariant& CComVariant::operator=(const CComVariant& other) {
    VariantCopy(this, &other);
    return *this;
}

CComVariant& CComVariant::operator=(const VARIANT& other) {
    VariantCopy(this, &other);
    return *this;
}

CComVariant& CComVariant::operator=(CComVariant&& other) noexcept {
    // Without the self check, VariantClear would free the value about to be moved.
    if (this != &other) {
        VariantClear(this);
        std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&other), sizeof(VARIANT));
        VariantInit(&other);
    }
    return *this;
}

// `dest` must already be initialised, since VariantClear reads its tag; if clearing fails, this
// object keeps its value.
HRESULT CComVariant::Detach(VARIANT* dest) {
    if (dest == nullptr) return E_POINTER;
    const HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) return hr;
    std::memcpy(dest, static_cast<VARIANT*>(this), sizeof(VARIANT));
    VariantInit(this);
    return S_OK;
}

HRESULT CComVariant::Attach(VARIANT* src) {
    if (src == nullptr) return E_INVALIDARG;
    const HRESULT hr = Clear();
    if (FAILED(hr)) return hr;
    std::memcpy(static_cast<VARIANT*>(this), src, sizeof(VARIANT));
    VariantInit(src);
    return S_OK;
}
