#pragma once
// Stand-in for COM's GUID: the 128-bit identifier of classes, interfaces and type libraries, with
// comparison, the null value and the registry's text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include "ZeltoCom/RequiresCxx20.h"

#include "ZeltoCom/ComTypes.h"
#include "ZeltoCom/Export.h"
#include "ZeltoCom/HResult.h"

#include <array>
#include <bit>
#include <cstddef>
#include <optional>
#include <string_view>

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

    // As two 64-bit words: interface look-ups compare identifiers on every call, and member by
    // member the eight bytes of Data4 become a library call.
    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        const auto x = std::bit_cast<std::array<std::uint64_t, 2>>(a);
        const auto y = std::bit_cast<std::array<std::uint64_t, 2>>(b);
        return x[0] == y[0] && x[1] == y[1];
    }
    friend constexpr auto operator<=>(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes without padding");

using IID = GUID;
using CLSID = GUID;
using CATID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
    return a == b;
}
constexpr bool IsEqualIID(REFIID a, REFIID b) {
    return a == b;
}
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
    return a == b;
}

namespace guid_detail {
constexpr int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without the braces.
constexpr std::optional<GUID> parse(std::string_view text) {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
            if (text[pos] != '-') return std::nullopt;
            ++pos;
        }
        const int hi = hexDigit(text[pos]);
        const int lo = hexDigit(text[pos + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        pos += 2;
    }
    GUID g;
    g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
              (std::uint32_t{bytes[2]} << 8) | bytes[3];
    g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (std::size_t i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    return g;
}
} // namespace guid_detail

// A GUID written in its text form, checked while compiling: makeGuid("00000000-0000-0000-C000-000000000046").
consteval GUID makeGuid(std::string_view text) {
    const auto g = guid_detail::parse(text);
    if (!g) throw "malformed GUID text";
    return *g;
}

// COM's names for the same conversions. StringFromGUID2 writes at most `cchMax` characters with the
// terminating NUL and returns the count written, or 0 when the buffer is too small.
ZELTOCOM_API int StringFromGUID2(REFGUID g, LPOLESTR buffer, int cchMax);
// CO_E_CLASSSTRING for text that is not a GUID; E_POINTER for null arguments.
ZELTOCOM_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
ZELTOCOM_API HRESULT IIDFromString(LPCOLESTR text, IID* iid);
