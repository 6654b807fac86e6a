#pragma once
// A byte array that a Tarlo receive allocates for a "%a1" item holding a text, freed with the stack's
// own function when it goes out of scope. Pass &count and &data to the receive.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "link/tarlo/TarloMessage.h"

struct TarloTextArray {
    TarloTextArray() = default;
    ~TarloTextArray() {
        if (data != nullptr) tarloFreeArray(data);
    }
    TarloTextArray(const TarloTextArray&) = delete;
    TarloTextArray& operator=(const TarloTextArray&) = delete;

    // The text up to its first zero byte or the end of the array; none when nothing was received.
    std::optional<std::string> text() const {
        if (data == nullptr) return std::nullopt;
        const auto* bytes = static_cast<const char*>(data);
        const std::size_t size = count > 0 ? static_cast<std::size_t>(count) : 0;
        const void* zero = std::memchr(bytes, 0, size);
        return std::string(bytes, zero ? static_cast<const char*>(zero) - bytes : size);
    }

    std::int32_t count = 0;
    void* data = nullptr;
};
