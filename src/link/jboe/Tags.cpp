/*
 * Maps the byte that opens an encoded value to the kind it announces, folding several tags into
 * one kind; a byte that closes a container, belongs to a key or serves as fill answers noTag.
 */
#include "link/jboe/Tags.h"

namespace jboe {

ObjectType tagType(std::uint8_t byte) noexcept {
    switch (byte) {
    case tag::undefined:
        return ObjectType::undefined;
    case tag::integer:
    case tag::integerRun:
        return ObjectType::integer;
    case tag::falseValue:
    case tag::trueValue:
        return ObjectType::boolean;
    case tag::real:
    case tag::realRun:
        return ObjectType::real;
    case tag::stringChunk:
    case tag::lastStringChunk:
    case tag::emptyString:
        return ObjectType::string;
    case tag::arrayBegin:
        return ObjectType::array;
    case tag::objectBegin:
        return ObjectType::object;
    default:
        return noTag;
    }
}

} // namespace jboe
