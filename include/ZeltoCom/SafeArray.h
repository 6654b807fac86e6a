#pragma once
// Stand-in for the Automation SAFEARRAY: a block of elements of one VARIANT type in one or more
// dimensions, each with its own lower bound, that owns its BSTR, VARIANT and interface elements.
// As in COM, the descriptor keeps its bounds with the last dimension first (rgsabound[0] is the
// rightmost dimension), and an index vector lists its indices in that same order; rgIndices[0]
// varies fastest. Dimension numbers of the Get*Bound calls count from 1, the leftmost dimension.
#include "ZeltoCom/RequiresCxx20.h"

#include "ZeltoCom/Export.h"
#include "ZeltoCom/Variant.h"

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1]; // cDims entries follow in the same allocation
};

constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_UNKNOWN = 0x0200;
constexpr USHORT FADF_DISPATCH = 0x0400;
constexpr USHORT FADF_VARIANT = 0x0800;

// `bounds` lists the dimensions leftmost first. Null for an element type that cannot be held in an
// array, no dimensions, or a size that does not fit in memory. Elements start zeroed.
ZELTOCOM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds);
// One dimension; zero elements give an empty array, not null.
ZELTOCOM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// Frees the elements and the array; null is fine; a locked array gives DISP_E_ARRAYISLOCKED.
ZELTOCOM_API HRESULT SafeArrayDestroy(SAFEARRAY* psa);
// A deep copy (BSTRs copied, interfaces counted up). Null copies to null.
ZELTOCOM_API HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** copy);

ZELTOCOM_API UINT SafeArrayGetDim(SAFEARRAY* psa);
ZELTOCOM_API UINT SafeArrayGetElemsize(SAFEARRAY* psa);
ZELTOCOM_API HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt);
// DISP_E_BADINDEX for a dimension outside 1..cDims.
ZELTOCOM_API HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* lbound);
ZELTOCOM_API HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* ubound);

ZELTOCOM_API HRESULT SafeArrayLock(SAFEARRAY* psa);
// E_UNEXPECTED when the array is not locked.
ZELTOCOM_API HRESULT SafeArrayUnlock(SAFEARRAY* psa);
// Locks the array and hands out its element block.
ZELTOCOM_API HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data);
ZELTOCOM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
// The address of one element; DISP_E_BADINDEX for an index outside its bounds.
ZELTOCOM_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* rgIndices, void** element);
// Copies one element out: a BSTR as a new BSTR, a VARIANT with VariantCopy, an interface with a
// new reference. `value` points at a variable of the element type.
ZELTOCOM_API HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* value);
// Stores a copy of one element and frees the old one. For VT_BSTR `value` is the BSTR itself, for
// VT_UNKNOWN and VT_DISPATCH the interface pointer, otherwise the address of the value.
ZELTOCOM_API HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, void* value);
