#pragma once
// Values between the driver core and their COM form, written once for every interface part: a core
// getter's value stored into the caller's out-parameter, a COM argument turned into the core's type,
// and the core type that belongs to each COM type.
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>

#include "platform/Bstr.h"
#include "platform/ComTypes.h"

namespace driver {

inline void store(bool value, VARIANT_BOOL* out) {
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
}
inline void store(std::int32_t value, LONG* out) {
    *out = value;
}
inline void store(double value, double* out) {
    *out = value;
}
// A text that cannot be allocated is message 20 (through callCore), never a null text reported as
// success.
inline void store(const std::string& value, BSTR* out) {
    BSTR made = bstrFromUtf8(value);
    if (!made) throw std::bad_alloc();
    *out = made;
}
// The enums reach the core as their plain 32-bit values.
template <class E>
requires std::is_enum_v<E>
void store(std::int32_t value, E* out) {
    *out = static_cast<E>(value);
}

inline bool coreValue(VARIANT_BOOL v) {
    return v != 0;
}
inline double coreValue(double v) {
    return v;
}
inline std::string coreValue(BSTR v) {
    return bstrToAnsiText(v);
}
template <class E>
requires std::is_enum_v<E> std::int32_t coreValue(E v) {
    return v;
}

template <class T> struct CoreType;
template <class E>
requires std::is_enum_v<E>
struct CoreType<E> {
    using type = std::int32_t;
};
template <> struct CoreType<VARIANT_BOOL> { using type = bool; };
template <> struct CoreType<LONG> { using type = std::int32_t; };
template <> struct CoreType<double> { using type = double; };
template <> struct CoreType<BSTR> { using type = std::string; };

// A getter's work: the core fills a local of the core type, the caller gets it converted.
template <class Out, class Get> auto readInto(Out* val, Get get) {
    return [=] {
        typename CoreType<Out>::type value{};
        get(value);
        store(value, val);
    };
}

} // namespace driver
