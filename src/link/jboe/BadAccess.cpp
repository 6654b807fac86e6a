/*
 * Composes each message at construction, so that what() only hands out a pointer and can stay
 * noexcept.
 */
#include "link/jboe/BadAccess.h"

#include "link/jboe/Object.h"

namespace jboe {

BadAccess::BadAccess(ObjectType actual, ObjectType wanted)
    : message_(std::string("cannot use '") + Object::typeName(actual) + "' type as a '" +
               Object::typeName(wanted) + "'") {}

// Index 5 in an array of 3 gives "no element '5' in array of length 3".
BadAccess::BadAccess(std::size_t index, std::size_t length)
    : message_("no element '" + std::to_string(index) + "' in array of length " + std::to_string(length)) {}

BadAccess::BadAccess(const std::string& key) : message_("no member '" + key + "' in object") {}

} // namespace jboe
