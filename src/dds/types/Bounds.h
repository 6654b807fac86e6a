#pragma once
// Bounded strings and sequences of the topic types: a value over its bound is refused when it is
// set, so a sample never reaches the wire truncated or fails there unexplained.
#include <cstddef>
#include <string>

namespace topic {

// Raises DDSException naming the field, the bound and the value's length.
void checkStringBound(const char* field, const std::string& value, std::size_t bound);
void checkSequenceBound(const char* field, std::size_t length, std::size_t bound);

} // namespace topic
