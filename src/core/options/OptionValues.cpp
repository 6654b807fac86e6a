/*
 * Turns option text into a boolean or a 32-bit integer and raises the option errors with a
 * formatted message. Both readers end in raiseBadValue for text they cannot take, so a caller gets
 * either a usable value or an exception.
 */
#include "core/options/OptionValues.h"

#include <cctype>
#include <cstddef>
#include <limits>

#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"

namespace options {

namespace {

constexpr ErrorCode kBadName = errorCode(0x8004704B);
constexpr ErrorCode kBadValue = errorCode(0x8004704C);

} // namespace

void raiseBadValue(const ErrorManager& errors, const std::string& insert) {
    throw InternalException(kBadValue, errors.formatMessage(kBadValue, insert));
}

void raiseBadName(const ErrorManager& errors, const std::string& insert) {
    throw InternalException(kBadName, errors.formatMessage(kBadName, insert));
}

bool ParseBool(const ErrorManager& errors, const std::string& value) {
    if (value == "true" || value == "vi_true" || value == "1") return true;
    if (value == "false" || value == "vi_false" || value == "0") return false;
    raiseBadValue(errors, value);
}

std::int32_t ParseInt(const ErrorManager& errors, const std::string& value) {
    std::size_t i = 0;
    const bool negative = i < value.size() && value[i] == '-';
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) ++i;
    // An empty value, a lone sign or a second sign as in "+-5" is refused here; testing for the
    // end first keeps value[i] in range.
    if (i == value.size() || !std::isdigit(static_cast<unsigned char>(value[i])))
        raiseBadValue(errors, value);
    // The magnitude of the most negative value is one more than the largest positive one.
    const std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
    std::int64_t magnitude = 0;
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
        magnitude = magnitude * 10 + (value[i] - '0');
        // Checked after each digit, so the 64-bit magnitude cannot overflow however long the text
        // is: "2147483648" is refused, "-2147483648" passes.
        if (magnitude > limit) raiseBadValue(errors, value);
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

} // namespace options
