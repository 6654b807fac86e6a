/*
 * Throws a DDSException when a text or list is over its inclusive bound, before the caller stores
 * it: 16 bytes pass a bound of 16, 17 do not.
 */
#include "dds/types/Bounds.h"

#include "dds/DDSException.h"

namespace topic {

void checkStringBound(const char* field, const std::string& value, std::size_t bound) {
    // size() counts bytes, so multi-byte UTF-8 characters use up the bound faster.
    if (value.size() <= bound) return;
    throw DDSException(std::string(field) + " \"" + value + "\" is longer than its bound of " +
                       std::to_string(bound) + " characters");
}

void checkSequenceBound(const char* field, std::size_t length, std::size_t bound) {
    if (length <= bound) return;
    throw DDSException(std::string(field) + " holds " + std::to_string(length) +
                       " elements, more than its bound of " + std::to_string(bound));
}

} // namespace topic
