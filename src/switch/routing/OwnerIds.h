#pragma once
// Owner marks shared by channels and connections: 0 is free, +id is held by path id, -id is
// blocked because a ganged partner is held by path id (which may still use it).
#include <cstdint>

namespace path {

constexpr bool heldByOther(std::int32_t owner, std::int32_t ownerId) {
    return owner != 0 && owner != -ownerId;
}

} // namespace path
