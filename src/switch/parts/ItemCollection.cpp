#include "switch/parts/ItemCollection.h"

#include <string>

#include "link/errors/CommonErrorCodes.h"
#include "link/errors/ErrorCode.h"
#include "link/errors/InternalException.h"

namespace collection {

namespace {

constexpr ErrorCode kUnknownName = errorCode(0x80047065);
constexpr ErrorCode kInvalidValue = commonCode::kInvalidValue;

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

void raiseUnknownName(const ErrorManager& errors) {
    frame::raise(errors, kUnknownName);
}

void raiseInvalidIndex(const ErrorManager& errors, std::int32_t index) {
    throw InternalException(kInvalidValue,
                            errors.formatMessage(kInvalidValue, std::to_string(index), "get_Name", "index"));
}

} // namespace collection
