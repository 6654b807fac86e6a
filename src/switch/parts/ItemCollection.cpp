/*
 * Holds the two lookup failures of the collection template outside it, so all instantiations raise
 * the same codes.
 */
#include "switch/parts/ItemCollection.h"

#include <string>

#include "link/errors/CommonErrorCodes.h"
#include "link/errors/ErrorCode.h"
#include "link/errors/InternalException.h"

namespace collection {

namespace {

constexpr ErrorCode kUnknownName = errorCode(0x80047065);
constexpr ErrorCode kInvalidValue = commonCode::kInvalidValue;

} // namespace

void raiseUnknownName(const ErrorManager& errors) {
    frame::raise(errors, kUnknownName);
}

void raiseInvalidIndex(const ErrorManager& errors, std::int32_t index) {
    // The message carries the index as the caller gave it: with three items, get_Name(4) reports
    // 4.
    throw InternalException(kInvalidValue,
                            errors.formatMessage(kInvalidValue, std::to_string(index), "get_Name", "index"));
}

} // namespace collection
