#pragma once
// BSTR and its Sys* calls are public (include/ZeltoCom/Bstr.h); the driver's conversions and
// CComBSTR are here.
#include "ZeltoCom/Bstr.h"

#include <cstddef>
#include <string>
#include <string_view>

// The characters of a BSTR, embedded NULs included; empty for a null BSTR.
std::u16string_view bstrView(BSTR text);
// A new BSTR from UTF-8 text (the ANSI code page); never null unless out of memory, even for "".
BSTR bstrFromUtf8(std::string_view text);
BSTR bstrFromWide(std::u16string_view text);
// The whole BSTR as UTF-8, embedded NULs included; "" for a null BSTR.
std::string bstrToUtf8(BSTR text);
// The narrow text the driver core takes from a BSTR argument: cut at the first NUL, "" for null.
std::string bstrToAnsiText(BSTR text);

// Owns one BSTR and frees it on destruction; copies are deep.
class CComBSTR {
public:
    CComBSTR() = default;
    CComBSTR(std::nullptr_t) {}
    CComBSTR(const char* utf8);
    CComBSTR(std::string_view utf8);
    CComBSTR(const std::string& utf8) : CComBSTR(std::string_view(utf8)) {}
    CComBSTR(const OLECHAR* text) : m_str(SysAllocString(text)) {}
    CComBSTR(std::u16string_view text) : m_str(bstrFromWide(text)) {}
    CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}
    CComBSTR(CComBSTR&& other) noexcept : m_str(other.Detach()) {}
    CComBSTR& operator=(const CComBSTR& other);
    CComBSTR& operator=(CComBSTR&& other) noexcept;
    ~CComBSTR() { SysFreeString(m_str); }

    operator BSTR() const { return m_str; }
    // For an out parameter: frees what is held, then hands out the slot.
    BSTR* operator&();

    UINT Length() const { return SysStringLen(m_str); }
    bool IsNull() const { return m_str == nullptr; }
    std::u16string_view view() const { return bstrView(m_str); }
    std::string toUtf8() const { return bstrToUtf8(m_str); }

    // A new copy for the caller (null when null).
    BSTR Copy() const;
    HRESULT CopyTo(BSTR* target) const;
    void Attach(BSTR text);
    BSTR Detach();
    void Empty();

    friend bool operator==(const CComBSTR& a, const CComBSTR& b) {
        return a.IsNull() == b.IsNull() && a.view() == b.view();
    }

    BSTR m_str = nullptr;
};
