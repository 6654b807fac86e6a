#pragma once
// Big-endian 8-byte payloads of the body encoding, loaded and stored in one step.
#include <bit>
#include <cstdint>
#include <cstring>

namespace jboe {

inline std::uint64_t loadBig64(const std::uint8_t* bytes) noexcept {
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    return value;
}

inline void storeBig64(std::uint8_t* bytes, std::uint64_t value) noexcept {
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    std::memcpy(bytes, &value, sizeof value);
}

} // namespace jboe
