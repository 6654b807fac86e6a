#include "platform/Bstr.h"

#include "platform/HResult.h"
#include "platform/Utf.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {
// The allocation is [byte length: 4][characters][NUL: 2]; a BSTR points at the characters.
constexpr std::size_t kPrefix = sizeof(std::uint32_t);

std::uint32_t* prefixOf(BSTR text) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - kPrefix);
}

BSTR allocateBytes(const void* source, std::size_t bytes) {
    if (bytes > std::numeric_limits<std::uint32_t>::max() - kPrefix - 2) return nullptr;
    auto* block = static_cast<char*>(std::malloc(kPrefix + bytes + 2));
    if (block == nullptr) return nullptr;
    const auto length = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &length, kPrefix);
    if (source != nullptr) {
        std::memcpy(block + kPrefix, source, bytes);
    } else {
        std::memset(block + kPrefix, 0, bytes);
    }
    block[kPrefix + bytes] = 0;
    block[kPrefix + bytes + 1] = 0;
    return reinterpret_cast<BSTR>(block + kPrefix);
}

// The byte length a BSTR keeps in its prefix; 0 for null. Read here rather than through the exported
// functions, which a position-independent build does not inline.
std::uint32_t byteLengthOf(BSTR text) {
    if (text == nullptr) return 0;
    std::uint32_t bytes;
    std::memcpy(&bytes, prefixOf(text), kPrefix);
    return bytes;
}

// The core text of a BSTR that holds more than ASCII before its first NUL.
[[gnu::noinline]] std::string wideAnsiText(std::u16string_view all) {
    return utf16ToUtf8(all.substr(0, all.find(u'\0')));
}

void freeBytes(BSTR text) {
    if (text != nullptr) std::free(prefixOf(text));
}

std::size_t wideLength(const OLECHAR* text) {
    std::size_t n = 0;
    while (text[n] != u'\0')
        ++n;
    return n;
}
} // namespace

BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr) return nullptr;
    return allocateBytes(text, wideLength(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    return allocateBytes(text, std::size_t{length} * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* text, UINT bytes) {
    return allocateBytes(text, bytes);
}

INT SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (target == nullptr) return FALSE;
    // As SysAllocString, a null text gives a null BSTR.
    if (text == nullptr) {
        SysFreeString(*target);
        *target = nullptr;
        return TRUE;
    }
    return SysReAllocStringLen(target, text, static_cast<UINT>(wideLength(text)));
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length) {
    if (target == nullptr) return FALSE;
    // The new string is made before the old one goes, since `text` may point into it.
    BSTR fresh = allocateBytes(text, std::size_t{length} * sizeof(OLECHAR));
    if (fresh == nullptr) return FALSE;
    freeBytes(*target);
    *target = fresh;
    return TRUE;
}

void SysFreeString(BSTR text) {
    freeBytes(text);
}

UINT SysStringByteLen(BSTR text) {
    return byteLengthOf(text);
}

UINT SysStringLen(BSTR text) {
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

std::u16string_view bstrView(BSTR text) {
    if (text == nullptr) return {};
    return {text, SysStringLen(text)};
}

BSTR bstrFromWide(std::u16string_view text) {
    return allocateBytes(text.data(), text.size() * sizeof(OLECHAR));
}

BSTR bstrFromUtf8(std::string_view text) {
    return bstrFromWide(utf8ToUtf16(text));
}

std::string bstrToUtf8(BSTR text) {
    return utf16ToUtf8(bstrView(text));
}

std::string bstrToAnsiText(BSTR text) {
    const std::u16string_view all(text, byteLengthOf(text) / sizeof(OLECHAR));
    // Nearly every argument is a short ASCII name, copied unit by unit up to the first NUL; any
    // other unit leaves the text to the full conversion.
    std::size_t end = 0;
    for (; end < all.size() && all[end] != u'\0'; ++end)
        if (all[end] >= 0x80) return wideAnsiText(all);
    return std::string(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(end));
}

CComBSTR::CComBSTR(const char* utf8) : m_str(utf8 == nullptr ? nullptr : bstrFromUtf8(utf8)) {}

CComBSTR::CComBSTR(std::string_view utf8) : m_str(bstrFromUtf8(utf8)) {}

CComBSTR& CComBSTR::operator=(const CComBSTR& other) {
    if (this != std::addressof(other)) Attach(other.Copy());
    return *this;
}

CComBSTR& CComBSTR::operator=(CComBSTR&& other) noexcept {
    if (this != std::addressof(other)) Attach(other.Detach());
    return *this;
}

BSTR* CComBSTR::operator&() {
    Empty();
    return &m_str;
}

BSTR CComBSTR::Copy() const {
    if (m_str == nullptr) return nullptr;
    return SysAllocStringByteLen(reinterpret_cast<const char*>(m_str), SysStringByteLen(m_str));
}

HRESULT CComBSTR::CopyTo(BSTR* target) const {
    if (target == nullptr) return E_POINTER;
    *target = Copy();
    return (*target == nullptr && m_str != nullptr) ? E_OUTOFMEMORY : S_OK;
}

void CComBSTR::Attach(BSTR text) {
    if (text == m_str) return;
    SysFreeString(m_str);
    m_str = text;
}

BSTR CComBSTR::Detach() {
    BSTR held = m_str;
    m_str = nullptr;
    return held;
}

void CComBSTR::Empty() {
    SysFreeString(m_str);
    m_str = nullptr;
}
