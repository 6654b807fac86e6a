#pragma once
// Driver error codes: signed 32-bit values in HRESULT form. Negative values are errors, 0 is
// success, positive values are warnings.
#include <cstdint>

using ErrorCode = std::int32_t;

// Spells a code as it is written in hex (0x80044000) while keeping the signed type.
constexpr ErrorCode errorCode(std::uint32_t bits) { return static_cast<ErrorCode>(bits); }
