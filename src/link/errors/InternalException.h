#pragma once
// The error object thrown by value inside the driver core: a driver code and its formatted text.
// By convention the thrower formats the text first:
//   throw InternalException(code, errors.formatMessage(code, insert));
#include <string>
#include <utility>

#include "link/errors/ErrorCode.h"

struct InternalException {
    InternalException(ErrorCode c, std::string m) : code(c), message(std::move(m)) {}

    ErrorCode code;
    std::string message;
};
