/*
 * Supplies the string helpers that need more than one character at a time, built on the constexpr
 * character tests of the header. They keep no state, ignore the process locale and return new
 * values, leaving the viewed text unchanged.
 */
#include "framework/text/AsciiText.h"

#include <algorithm>
#include <climits>

namespace framework::text {

std::string toLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = lower(c);
    return out;
}

std::string toUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = upper(c);
    return out;
}

// The second loop stops at first, so text made only of white space gives an empty string.
std::string trim(std::string_view s) {
    std::size_t first = 0, last = s.size();
    while (first < last && isSpace(s[first]))
        ++first;
    while (last > first && isSpace(s[last - 1]))
        --last;
    return std::string(s.substr(first, last - first));
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The limit is applied after each digit, so value * 10 stays far inside 64 bits however long the
// text is: "99999999999" gives 2147483647. The negative limit is one larger, which lets
// "-2147483648" be read exactly.
std::int32_t atol32(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Counted in 64 bits and held at the first digit that passes the 32-bit range.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
    std::int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = std::min(value * 10 + (s[i] - '0'), limit);
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace framework::text
