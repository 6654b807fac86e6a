#pragma once
// The value forms of the option string, shared by the core's parser and the product's keys. A bad
// value raises InternalException 0x8004704C with the value as insert.
#include <cstdint>
#include <string>

class ErrorManager;

namespace options {

// "true", "vi_true", "1" / "false", "vi_false", "0", compared exactly.
bool ParseBool(const ErrorManager& errors, const std::string& value);
// A signed decimal 32-bit number at the start of the value; what follows the digits is ignored.
std::int32_t ParseInt(const ErrorManager& errors, const std::string& value);
// Raises 0x8004704C with the insert.
[[noreturn]] void raiseBadValue(const ErrorManager& errors, const std::string& insert);
// Raises 0x8004704B with the insert.
[[noreturn]] void raiseBadName(const ErrorManager& errors, const std::string& insert);

} // namespace options
