#pragma once
// Text rules of the framework: case is folded in ASCII only, so UTF-8 text passes through intact;
// white space is what the C library's space test accepts in the C locale.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace framework::text {

constexpr bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);
std::string trim(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
// Reads a number as atol does: leading white space, a sign, digits up to the first other
// character; no digits read 0. A value beyond 32 bits is held at the nearest 32-bit value, as the
// C library holds one beyond its long, so that a large limit never wraps to a small or negative one.
std::int32_t atol32(std::string_view s);

// One value written with a printf format.
template <typename V> std::string printed(const char* format, V value) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format ? format : "", value);
    return buffer;
}

} // namespace framework::text
