#pragma once
// The built-in message tables of the driver codes (rows in insertion and search order).
#include <vector>

#include "link/errors/ErrorCode.h"

namespace messages {

struct MessageRow {
    ErrorCode code;
    const char* text;
};

const std::vector<MessageRow>& commonRows();       // 53 rows
const std::vector<MessageRow>& driverRows();       // 94 rows
const std::vector<MessageRow>& deviceStatusRows(); // 519 rows
const std::vector<MessageRow>& classStatusRows();  // 38 rows

constexpr const char* kUndefinedError = "(undefined error)";

} // namespace messages
