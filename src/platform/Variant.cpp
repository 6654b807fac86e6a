/*
 * Implements the life cycle of a VARIANT: checking its type, emptying it, copying it and following
 * a reference. Copies are built completely in a local VARIANT and then handed to variantReplace,
 * which clears the destination and moves the new value in. By-reference values are borrowed
 * throughout: clearing one frees nothing, and copying one duplicates only the pointer unless
 * VariantCopyInd is used.
 */
#include "platform/Variant.h"

#include "platform/Dispatch.h"
#include "platform/RuntimeCall.h"
#include "platform/SafeArray.h"
#include "platform/VariantInternal.h"

namespace {
// VT_VARIANT is left out because it is valid only with a flag, which isValidVariantType decides.
bool isScalarType(VARTYPE base) {
    switch (base) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

// The by-reference form of `vt` read into a plain VARIANT (not copied: it shares what it points at).
HRESULT dereference(const VARIANT& ref, VARIANT& plain) {
    VariantInit(&plain);
    const auto vt = static_cast<VARTYPE>(ref.vt & ~VT_BYREF);
    if (ref.byref == nullptr) return E_INVALIDARG;
    // Tested before the element type, since the array pointer is read the same way whatever the
    // elements are.
    if (vt & VT_ARRAY) {
        plain.parray = *ref.pparray;
    } else {
        switch (vt) {
        case VT_I1:
        case VT_UI1:
            // The cases are grouped by size, and the bits are moved through one integer member: a
            // VT_R4 travels through lVal unchanged, with no numeric conversion.
            plain.bVal = *ref.pbVal;
            break;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            plain.iVal = *ref.piVal;
            break;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
        case VT_R4:
            plain.lVal = *ref.plVal;
            break;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_DATE:
            plain.llVal = *ref.pllVal;
            break;
        case VT_BSTR:
            plain.bstrVal = *ref.pbstrVal;
            break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            plain.punkVal = *ref.ppunkVal;
            break;
        case VT_VARIANT:
            // A reference to a VARIANT that is itself a reference is not followed twice.
            if (ref.pvarVal->vt & VT_BYREF) return E_INVALIDARG;
            // The inner VARIANT brings its own type, so this returns before `vt`, here VT_VARIANT,
            // would overwrite it.
            plain = *ref.pvarVal;
            return S_OK;
        default:
            return DISP_E_BADVARTYPE;
        }
    }
    plain.vt = vt;
    return S_OK;
}
} // namespace

bool isValidVariantType(VARTYPE vt) {
    // Rejects any flag bit other than array and by-reference.
    if (vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) return false;
    const auto base = static_cast<VARTYPE>(vt & VT_TYPEMASK);
    // VT_ARRAY | VT_VARIANT passes, while a bare VT_VARIANT does not.
    if (base == VT_VARIANT) return (vt & (VT_BYREF | VT_ARRAY)) != 0;
    if (!isScalarType(base)) return false;
    if ((vt & (VT_ARRAY | VT_BYREF)) && (base == VT_EMPTY || base == VT_NULL)) return false;
    return true;
}

void VariantInit(VARIANT* v) {
    if (v == nullptr) return;
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    v->llVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
    if (v == nullptr) return E_INVALIDARG;
    // An array's destroy holds by itself where its elements hold objects.
    const bool releasesObject = (v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal != nullptr;
    return com::runtimeReleaseIf(releasesObject, [&] {
        // A reference does not own what it points at, so it is only reset to empty.
        if (!(v->vt & VT_BYREF)) {
            if (v->vt & VT_ARRAY) {
                const HRESULT hr = SafeArrayDestroy(v->parray);
                // Returning before VariantInit leaves the VARIANT still holding the array that
                // could not be destroyed.
                if (FAILED(hr)) return hr;
            } else if (v->vt == VT_BSTR) {
                SysFreeString(v->bstrVal);
            } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal != nullptr) {
                v->punkVal->Release();
            }
        }
        VariantInit(v);
        return S_OK;
    });
}

// A copy allocates and takes references; what it replaces is cleared by VariantClear, which holds
// where it releases an object.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (dest == nullptr || src == nullptr) return E_INVALIDARG;
    if (dest == src) return S_OK;
    if (!isValidVariantType(src->vt)) return DISP_E_BADVARTYPE;
    // The copy is made first, so that a failure leaves `dest` untouched.
    VARIANT copy = *src;
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            const HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
            if (FAILED(hr)) return hr;
        } else if (src->vt == VT_BSTR && src->bstrVal != nullptr) {
            // Copying by byte length keeps embedded nulls and an odd final byte; a null BSTR skips
            // this branch and stays null.
            copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal),
                                                 SysStringByteLen(src->bstrVal));
            if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
        } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal != nullptr) {
            // Taken before the destination is cleared, so the object survives even if `dest` held
            // its last reference.
            src->punkVal->AddRef();
        }
    }
    return variantReplace(dest, copy);
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
    if (dest == nullptr || src == nullptr) return E_INVALIDARG;
    if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
    if (!isValidVariantType(src->vt)) return DISP_E_BADVARTYPE;
    // Only borrows what the reference points at, so it must not be cleared here.
    VARIANT plain;
    HRESULT hr = dereference(*src, plain);
    if (FAILED(hr)) return hr;
    VARIANT copy;
    // VariantCopy clears its destination, which therefore has to start as a valid empty VARIANT.
    VariantInit(&copy);
    // Takes ownership before `dest` is cleared, which matters when `src` refers to `dest` itself.
    // It also checks the type of an inner VARIANT, which the test above did not see.
    hr = VariantCopy(&copy, &plain);
    if (FAILED(hr)) return hr;
    return variantReplace(dest, copy);
}

// Takes over what `fresh` owns in either case: it moves into `dest`, or is released if `dest`
// cannot be cleared. Callers must not clear `fresh` after success, as both then share the same
// pointers.
HRESULT variantReplace(VARIANT* dest, VARIANT& fresh) {
    const HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&fresh);
        return hr;
    }
    *dest = fresh;
    return S_OK;
}

// Expects `ref` to carry VT_BYREF, which is not checked here; the result is borrowed, so the
// caller must not clear it.
HRESULT variantDereference(const VARIANT& ref, VARIANT& plain) {
    return dereference(ref, plain);
}
