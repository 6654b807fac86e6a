#pragma once
// The kind tag of a jboe::Object. The numeric values travel in messages and logs, so they are fixed.
#include <cstdint>

namespace jboe {

enum class ObjectType : std::int32_t {
    undefined = 0,
    integer = 1,
    boolean = 2,
    real = 3,
    string = 4,
    array = 5,
    object = 6,
};

} // namespace jboe
