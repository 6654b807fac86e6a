#pragma once
// Stand-in for the owning VARIANT wrapper: a VARIANT that clears itself when it goes and copies
// deeply. A C++ bool becomes VT_BOOL, an int VT_I4, text VT_BSTR.
#include "platform/Variant.h"

#include <string_view>

class CComVariant : public VARIANT {
public:
    CComVariant() { VariantInit(this); }
    CComVariant(bool value);
    CComVariant(int value);
    CComVariant(LONG value, VARTYPE type); // VT_I4, VT_INT or VT_ERROR
    CComVariant(SHORT value);
    CComVariant(ULONG value);
    CComVariant(double value);
    CComVariant(float value);
    CComVariant(const char* utf8);
    CComVariant(std::string_view utf8);
    CComVariant(const OLECHAR* text);
    CComVariant(IUnknown* unknown);
    CComVariant(const VARIANT& other);
    CComVariant(const CComVariant& other) : CComVariant(static_cast<const VARIANT&>(other)) {}
    CComVariant(CComVariant&& other) noexcept;
    CComVariant& operator=(const CComVariant& other);
    CComVariant& operator=(const VARIANT& other);
    CComVariant& operator=(CComVariant&& other) noexcept;
    ~CComVariant() { VariantClear(this); }

    HRESULT Clear() { return VariantClear(this); }
    HRESULT Copy(const VARIANT* src) { return VariantCopy(this, src); }
    // Converts in place, or takes `src` converted.
    HRESULT ChangeType(VARTYPE vt, const VARIANT* src = nullptr) {
        return VariantChangeType(this, src != nullptr ? src : this, 0, vt);
    }
    // Moves the value into `dest` (cleared first) and leaves this VT_EMPTY.
    HRESULT Detach(VARIANT* dest);
    // Takes over `src`'s value, leaving `src` VT_EMPTY.
    HRESULT Attach(VARIANT* src);
};
