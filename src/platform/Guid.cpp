/*
 * Converts GUIDs to and from text. Both output forms start from one formatter filling a fixed char
 * array, then copied or widened; input ends in guid_detail::parse, wide text being narrowed first.
 * The COM calls leave the caller's output untouched on failure.
 */
#include "platform/Guid.h"

#include "platform/Utf.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {
// The registry form with its NUL; written in place, so that the COM conversions allocate nothing.
using GuidText = std::array<char, 39>;

GuidText guidText(REFGUID g) {
    GuidText text;
    std::snprintf(text.data(), text.size(), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned{g.Data1}, unsigned{g.Data2}, unsigned{g.Data3}, g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// UTF-16 text read as a GUID. Its form is ASCII and at most 38 characters long: other text is none.
std::optional<GUID> guidFromWide(LPCOLESTR text) {
    GuidText narrow;
    std::size_t n = 0;
    for (; text[n] != u'\0'; ++n) {
        // Tested before the store and the cast: index 38 is never written, and U+0141 is refused
        // rather than cut to 0x41, 'A'.
        if (n == narrow.size() - 1 || text[n] >= 0x80) return std::nullopt;
        narrow[n] = static_cast<char>(text[n]);
    }
    return guid_detail::parse(std::string_view(narrow.data(), n));
}
} // namespace

std::string guidToString(REFGUID g) {
    // Built from the pointer, the string stops at the NUL: 38 characters, not 39.
    return guidText(g).data();
}

std::u16string guidToWide(REFGUID g) {
    return utf8ToUtf16(guidToString(g));
}

std::optional<GUID> guidFromString(std::string_view text) {
    return guid_detail::parse(text);
}

int StringFromGUID2(REFGUID g, LPOLESTR buffer, int cchMax) {
    const GuidText text = guidText(g);
    const int needed = static_cast<int>(text.size());
    // The size counts the NUL, so room for 38 characters gives 0 and nothing is written.
    if (buffer == nullptr || cchMax < needed) return 0;
    std::copy(text.begin(), text.end(), buffer);
    return needed;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
    if (text == nullptr || clsid == nullptr) return E_POINTER;
    const auto parsed = guidFromWide(text);
    if (!parsed) return CO_E_CLASSSTRING;
    *clsid = *parsed;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
    if (text == nullptr || iid == nullptr) return E_POINTER;
    const auto parsed = guidFromWide(text);
    // Malformed text is E_INVALIDARG here but CO_E_CLASSSTRING from CLSIDFromString.
    if (!parsed) return E_INVALIDARG;
    *iid = *parsed;
    return S_OK;
}
