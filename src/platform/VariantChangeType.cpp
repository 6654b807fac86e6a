// The type changes of VARIANT values: between the integer types, the reals, VARIANT_BOOL, BSTR and
// VT_EMPTY, exactly or not at all. Text is read and written in the invariant form ("1.5", "True"),
// since the ANSI code page here is fixed and the driver reads option values the same everywhere.
#include "platform/Dispatch.h"
#include "platform/RuntimeCall.h"
#include "platform/SafeArray.h"
#include "platform/Utf.h"
#include "platform/VariantInternal.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {
// A source value, widened: integers keep their exact value, reals stay doubles.
struct Number {
    // Tells which of the three values below counts. The factories leave the other two at 0, and
    // convert relies on that when it tests s and u together for VT_BOOL.
    enum class Kind { Signed, Unsigned, Real } kind = Kind::Signed;
    std::int64_t s = 0;
    std::uint64_t u = 0;
    double d = 0;
};

Number fromSigned(std::int64_t v) {
    return {Number::Kind::Signed, v, 0, 0};
}
Number fromUnsigned(std::uint64_t v) {
    return {Number::Kind::Unsigned, 0, v, 0};
}
Number fromReal(double v) {
    return {Number::Kind::Real, 0, 0, v};
}

// Text of nothing but blanks comes back empty, which parseNumber then refuses as a type mismatch.
std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        // tolower is only defined for values an unsigned char can hold, so a plain char above 127
        // must not reach it as a negative number.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    // Both texts must end together: "tru" stops the loop with an 'e' left in b and so does not
    // equal "true".
    return i == a.size() && b[i] == '\0';
}

// Reads a decimal number: an integer exactly when it is one, else a real.
HRESULT parseNumber(BSTR text, Number& out) {
    std::string s = trimmed(bstrToAnsiText(text));
    // from_chars takes no leading plus sign, so one is dropped here: "+5" reads as 5, while "++5"
    // is refused by the next line.
    if (!s.empty() && s.front() == '+') s.erase(0, 1);
    if (s.empty() || s.front() == '+') return DISP_E_TYPEMISMATCH;
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    std::int64_t signedValue = 0;
    // The whole text must be used up. "1.5" stops at the point and falls through to the real, and
    // 9223372036854775808 is out of range here and goes on to the unsigned attempt.
    if (auto r = std::from_chars(begin, end, signedValue); r.ec == std::errc{} && r.ptr == end) {
        out = fromSigned(signedValue);
        return S_OK;
    }
    std::uint64_t unsignedValue = 0;
    if (auto r = std::from_chars(begin, end, unsignedValue); r.ec == std::errc{} && r.ptr == end) {
        out = fromUnsigned(unsignedValue);
        return S_OK;
    }
    double real = 0;
    const auto r = std::from_chars(begin, end, real, std::chars_format::general);
    // Unread characters are tested before the range, so "1e999x" is a type mismatch and only a
    // well-formed "1e999" is an overflow.
    if (r.ptr != end || r.ec == std::errc::invalid_argument) return DISP_E_TYPEMISMATCH;
    if (r.ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
    if (!std::isfinite(real)) return DISP_E_TYPEMISMATCH; // "inf" and "nan" are no numbers here
    out = fromReal(real);
    return S_OK;
}

// Tries the words first, with or without the # marks, then any number parseNumber accepts: "2" is
// true, "0.0" is false, and "yes" fails with parseNumber's type mismatch.
HRESULT parseBool(BSTR text, bool& out) {
    const std::string s = trimmed(bstrToAnsiText(text));
    if (equalsIgnoringCase(s, "true") || equalsIgnoringCase(s, "#true#")) {
        out = true;
        return S_OK;
    }
    if (equalsIgnoringCase(s, "false") || equalsIgnoringCase(s, "#false#")) {
        out = false;
        return S_OK;
    }
    Number n;
    const HRESULT hr = parseNumber(text, n);
    if (FAILED(hr)) return hr;
    out = n.kind == Number::Kind::Signed ? n.s != 0 : n.kind == Number::Kind::Unsigned ? n.u != 0 : n.d != 0;
    return S_OK;
}

// The numeric value of a plain source; VT_BOOL counts as 0 or -1, VT_EMPTY as 0.
HRESULT numberOf(const VARIANT& v, Number& out) {
    // Looks at the exact tag, so a by-reference value must be dereferenced beforehand; with the
    // flag still set it would end in the default case, as VT_NULL and objects do.
    switch (v.vt) {
    case VT_EMPTY:
        out = fromSigned(0);
        return S_OK;
    case VT_I1:
        out = fromSigned(v.cVal);
        return S_OK;
    case VT_UI1:
        out = fromUnsigned(v.bVal);
        return S_OK;
    case VT_I2:
        out = fromSigned(v.iVal);
        return S_OK;
    case VT_UI2:
        out = fromUnsigned(v.uiVal);
        return S_OK;
    case VT_I4:
    case VT_INT:
        out = fromSigned(v.lVal);
        return S_OK;
    case VT_UI4:
    case VT_UINT:
        out = fromUnsigned(v.ulVal);
        return S_OK;
    case VT_I8:
        out = fromSigned(v.llVal);
        return S_OK;
    case VT_UI8:
        out = fromUnsigned(v.ullVal);
        return S_OK;
    case VT_R4:
        out = fromReal(v.fltVal);
        return S_OK;
    case VT_R8:
        out = fromReal(v.dblVal);
        return S_OK;
    case VT_BOOL:
        // Any non-zero boolVal counts as true, so a true value converted to VT_I2 or VT_R8 gives
        // -1, not 1.
        out = fromSigned(v.boolVal != 0 ? -1 : 0);
        return S_OK;
    case VT_BSTR:
        return parseNumber(v.bstrVal, out);
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// An integer target: reals are rounded half to even first, as Automation does.
template <class T> HRESULT toInteger(const Number& n, T& out, bool wrapBoolTrue) {
    using Limits = std::numeric_limits<T>;
    switch (n.kind) {
    case Number::Kind::Signed:
        // Only a VT_BOOL source going to an unsigned target sets wrapBoolTrue: true becomes 255 in
        // a VT_UI1. The text "-1" carries the same number but overflows below.
        if (n.s == -1 && wrapBoolTrue) {
            out = static_cast<T>(-1); // VARIANT_TRUE keeps all its bits in an unsigned target
            return S_OK;
        }
        // The upper bound is compared unsigned because the maximum of a 64-bit unsigned target
        // does not fit in int64_t. The n.s > 0 test keeps negative values out of that cast, where
        // they would turn huge.
        if (n.s < static_cast<std::int64_t>(Limits::min()) ||
            (n.s > 0 && static_cast<std::uint64_t>(n.s) > static_cast<std::uint64_t>(Limits::max())))
            return DISP_E_OVERFLOW;
        out = static_cast<T>(n.s);
        return S_OK;
    case Number::Kind::Unsigned:
        if (n.u > static_cast<std::uint64_t>(Limits::max())) return DISP_E_OVERFLOW;
        out = static_cast<T>(n.u);
        return S_OK;
    case Number::Kind::Real: {
        // A NaN has to be caught here: both comparisons below are false for it, and it would reach
        // the cast.
        if (!std::isfinite(n.d)) return DISP_E_OVERFLOW;
        // Follows the current rounding mode, half to even by default: 2.5 gives 2 and 3.5 gives 4.
        const double r = std::nearbyint(n.d);
        // Compared as doubles against bounds that doubles hold exactly: min and max + 1.
        const double low = static_cast<double>(Limits::min());
        // The maximum of a 64-bit type has no exact double, so half of it plus one is converted
        // and doubled. For int8_t that is 127 / 2 + 1 = 64, then 128; a source of 127.5 rounds to
        // 128 and overflows, while 127.4 fits.
        const double highExclusive = static_cast<double>(Limits::max() / 2 + 1) * 2.0;
        if (r < low || r >= highExclusive) return DISP_E_OVERFLOW;
        out = static_cast<T>(r);
        return S_OK;
    }
    }
    return DISP_E_TYPEMISMATCH;
}

// Integers of a magnitude above 2^53 may take the nearest double here, as a double has 53 bits of
// precision.
double realOf(const Number& n) {
    switch (n.kind) {
    case Number::Kind::Signed:
        return static_cast<double>(n.s);
    case Number::Kind::Unsigned:
        return static_cast<double>(n.u);
    case Number::Kind::Real:
        break;
    }
    return n.d;
}

std::string realText(double value, int digits) {
    char text[40];
    // %G drops trailing zeros and turns to an exponent once the number needs more than `digits`
    // places: with 7 digits, 1.5 stays "1.5" and 12345678 becomes "1.234568E+07".
    std::snprintf(text, sizeof text, "%.*G", digits, value);
    return text;
}

HRESULT toText(const VARIANT& v, std::string& out) {
    // VT_EMPTY and VT_BOOL are handled before numberOf, which would make them "0" and "-1".
    switch (v.vt) {
    case VT_EMPTY:
        out.clear();
        return S_OK;
    case VT_BOOL:
        out = v.boolVal != 0 ? "True" : "False";
        return S_OK;
    case VT_R4:
        out = realText(v.fltVal, 7);
        return S_OK;
    case VT_R8:
        out = realText(v.dblVal, 15);
        return S_OK;
    default: {
        Number n;
        const HRESULT hr = numberOf(v, n);
        if (FAILED(hr)) return hr;
        // Only integers get this far: the real types have their own cases, and convert copies a
        // BSTR source before it would call toText.
        out = n.kind == Number::Kind::Unsigned ? std::to_string(n.u) : std::to_string(n.s);
        return S_OK;
    }
    }
}

template <class T> HRESULT integerInto(const VARIANT& src, T& out) {
    Number n;
    HRESULT hr = numberOf(src, n);
    if (FAILED(hr)) return hr;
    return toInteger(n, out, src.vt == VT_BOOL && !std::numeric_limits<T>::is_signed);
}

// Converts a plain source into `result` of type vt.
HRESULT convert(const VARIANT& src, VARTYPE vt, VARIANT& result) {
    // The result stays VT_EMPTY until the last step sets its type, so after a failure the caller
    // has nothing to free.
    VariantInit(&result);
    // Comes before the array test, so an array can still be copied to its own type although it
    // converts to no other.
    if (src.vt == vt) return VariantCopy(&result, &src);
    if (src.vt == VT_NULL || (src.vt & VT_ARRAY) || (vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
    HRESULT hr = S_OK;
    switch (vt) {
    case VT_EMPTY:
        return S_OK;
    case VT_I1:
        hr = integerInto(src, result.cVal);
        break;
    case VT_UI1:
        hr = integerInto(src, result.bVal);
        break;
    case VT_I2:
        hr = integerInto(src, result.iVal);
        break;
    case VT_UI2:
        hr = integerInto(src, result.uiVal);
        break;
    case VT_I4:
    case VT_INT:
        hr = integerInto(src, result.lVal);
        break;
    case VT_UI4:
    case VT_UINT:
        hr = integerInto(src, result.ulVal);
        break;
    case VT_I8:
        hr = integerInto(src, result.llVal);
        break;
    case VT_UI8:
        hr = integerInto(src, result.ullVal);
        break;
    case VT_R4:
    case VT_R8: {
        Number n;
        hr = numberOf(src, n);
        if (FAILED(hr)) break;
        const double d = realOf(n);
        if (vt == VT_R8) {
            // Infinity and NaN pass to either real type; only a finite value too large for a
            // float, such as 1e39, is an overflow.
            result.dblVal = d;
        } else if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) {
            hr = DISP_E_OVERFLOW;
        } else {
            result.fltVal = static_cast<float>(d);
        }
        break;
    }
    case VT_BOOL: {
        bool value = false;
        if (src.vt == VT_BSTR) {
            hr = parseBool(src.bstrVal, value);
        } else {
            Number n;
            hr = numberOf(src, n);
            // Reads whichever integer field is in use, since the other is 0. If numberOf failed, n
            // is still its default 0, and hr ends the call before the type is set.
            value = n.kind == Number::Kind::Real ? n.d != 0 : (n.s != 0 || n.u != 0);
        }
        result.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    case VT_BSTR: {
        std::string text;
        hr = toText(src, text);
        if (FAILED(hr)) break;
        result.bstrVal = bstrFromUtf8(text);
        if (result.bstrVal == nullptr) hr = E_OUTOFMEMORY;
        break;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
        // A null object pointer converts to a null pointer of the target type, with no object to
        // ask.
        if (src.punkVal == nullptr) {
            result.punkVal = nullptr;
            break;
        }
        void* found = nullptr;
        hr = src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &found);
        if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
        // The reference QueryInterface returned now belongs to the result, so it is not released
        // here.
        result.punkVal = static_cast<IUnknown*>(found);
        break;
    }
    default:
        return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr)) return hr;
    result.vt = vt;
    return S_OK;
}
} // namespace

// Resolves a by-reference source to a plain value, converts that into a separate result and only
// then replaces dest. Any failure before the replacement leaves dest untouched, and dest may be
// the same VARIANT as src.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT /*flags*/, VARTYPE vt) {
    if (dest == nullptr || src == nullptr) return E_INVALIDARG;
    // A conversion of values only allocates; one from an object asks it for an interface (and the
    // VARIANT it replaces is cleared by VariantClear, which holds where it releases an object).
    const auto base = static_cast<VARTYPE>(src->vt & VT_TYPEMASK);
    // The mask drops the by-reference and array flags, so references to objects and arrays of them
    // count too. What a VT_VARIANT refers to is not known yet and may be an object.
    const bool asksObject = base == VT_UNKNOWN || base == VT_DISPATCH || base == VT_VARIANT;
    return com::runtimeCallIf(asksObject, [&] {
        if (!isValidVariantType(src->vt) || (vt != VT_EMPTY && vt != VT_NULL && !isValidVariantType(vt)) ||
            (vt & VT_BYREF))
            return DISP_E_BADVARTYPE;
        // A shallow view that shares its string, object or array with the source, so it must not
        // be cleared here.
        VARIANT plain;
        if (src->vt & VT_BYREF) {
            const HRESULT hr = variantDereference(*src, plain);
            if (FAILED(hr)) return hr;
        } else {
            plain = *src;
        }
        // Nothing but VT_NULL converts to VT_NULL, and convert is bypassed for it.
        if (vt == VT_NULL) {
            if (plain.vt != VT_NULL) return DISP_E_TYPEMISMATCH;
        }
        VARIANT result;
        HRESULT hr =
            vt == VT_NULL ? (VariantInit(&result), result.vt = VT_NULL, S_OK) : convert(plain, vt, result);
        if (FAILED(hr)) return hr;
        // Has to come last: clearing dest may free what plain still shares when dest and src are
        // the same.
        return variantReplace(dest, result);
    });
}

// Neither the locale nor the flags affect the result: the text form is the same for every locale,
// and VariantChangeType ignores its flags.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID /*lcid*/, USHORT flags, VARTYPE vt) {
    return VariantChangeType(dest, src, flags, vt);
}
