#pragma once
// Whole-body jboe encoding and decoding for the emulator and the tests that inspect what it saw.
#include <optional>
#include <string>
#include <string_view>

#include "link/jboe/Object.h"

namespace emulator {

std::string encodeJboe(const jboe::Object& value);

// The value of a body that holds exactly one complete value, nothing before or after it.
std::optional<jboe::Object> decodeJboe(std::string_view body);

} // namespace emulator
