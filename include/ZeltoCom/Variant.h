#pragma once
// Stand-in for the Automation VARIANT: a tagged value holding a number, a boolean, a BSTR, an
// interface pointer, a SAFEARRAY or a reference to any of those, with the calls that clear, copy
// and convert it. The conversions are exact: a value the target type cannot hold fails with
// DISP_E_OVERFLOW, text that is no number with DISP_E_TYPEMISMATCH; nothing is silently cut.
#include "ZeltoCom/RequiresCxx20.h"

#include "ZeltoCom/Bstr.h"
#include "ZeltoCom/ComTypes.h"
#include "ZeltoCom/Export.h"
#include "ZeltoCom/HResult.h"

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;

using VARTYPE = std::uint16_t;
using SCODE = HRESULT;
using DATE = double;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
    };
};
using VARIANTARG = VARIANT;

// Flags of VariantChangeType; accepted, and none changes a result here.
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02;
constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;

ZELTOCOM_API void VariantInit(VARIANT* v);
// Frees what the VARIANT owns (a BSTR, a reference, an array; nothing behind a by-reference form)
// and leaves it VT_EMPTY. DISP_E_ARRAYISLOCKED leaves a locked array in place.
ZELTOCOM_API HRESULT VariantClear(VARIANT* v);
// Deep copy into `dest`, which is cleared first; a by-reference form is copied as the reference.
ZELTOCOM_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// As VariantCopy, but a by-reference source is copied as the value it refers to.
ZELTOCOM_API HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
// Converts `src` (a by-reference source is read through its reference) to type `vt` into `dest`;
// dest may be src. On failure `dest` is left as it was.
ZELTOCOM_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);
ZELTOCOM_API HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags,
                                         VARTYPE vt);
