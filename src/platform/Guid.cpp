#include "platform/Guid.h"

#include "platform/Utf.h"

#include <cstdio>

std::string guidToString(REFGUID g) {
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned{g.Data1},
                  unsigned{g.Data2}, unsigned{g.Data3}, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::u16string guidToWide(REFGUID g) {
    return utf8ToUtf16(guidToString(g));
}

std::optional<GUID> guidFromString(std::string_view text) {
    return guid_detail::parse(text);
}

int StringFromGUID2(REFGUID g, LPOLESTR buffer, int cchMax) {
    const std::u16string text = guidToWide(g);
    const int needed = static_cast<int>(text.size()) + 1;
    if (buffer == nullptr || cchMax < needed) return 0;
    text.copy(buffer, text.size());
    buffer[text.size()] = u'\0';
    return needed;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
    if (text == nullptr || clsid == nullptr) return E_POINTER;
    const auto parsed = guidFromString(utf16ToUtf8(text));
    if (!parsed) return CO_E_CLASSSTRING;
    *clsid = *parsed;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
    if (text == nullptr || iid == nullptr) return E_POINTER;
    const auto parsed = guidFromString(utf16ToUtf8(text));
    if (!parsed) return E_INVALIDARG;
    *iid = *parsed;
    return S_OK;
}
