#pragma once
// The one-byte tags of the object-protocol body encoding, shared by the encoder and the decoder.
#include <cstddef>
#include <cstdint>

#include "link/jboe/ObjectType.h"

namespace jboe {

namespace tag {
inline constexpr std::uint8_t undefined = '~';
inline constexpr std::uint8_t falseValue = '!';
inline constexpr std::uint8_t trueValue = '?';
inline constexpr std::uint8_t integer = '-';
inline constexpr std::uint8_t real = '+';
inline constexpr std::uint8_t integerRun = '=';
inline constexpr std::uint8_t realRun = '*';
inline constexpr std::uint8_t emptyString = '`';
inline constexpr std::uint8_t stringChunk = '"';
inline constexpr std::uint8_t lastStringChunk = '\'';
inline constexpr std::uint8_t arrayBegin = '[';
inline constexpr std::uint8_t arrayEnd = ']';
inline constexpr std::uint8_t objectBegin = '{';
inline constexpr std::uint8_t objectEnd = '}';
inline constexpr std::uint8_t emptyKey = '^';
inline constexpr std::uint8_t keyChunk = '#';
inline constexpr std::uint8_t lastKeyChunk = '@';
inline constexpr std::uint8_t fill = ':';
} // namespace tag

// Longest string or key chunk and longest run; both travel as their length minus one in one byte.
inline constexpr std::size_t maxChunk = 256;
inline constexpr std::size_t maxRun = 256;

// What tagType answers for a byte that announces no value.
inline constexpr ObjectType noTag = static_cast<ObjectType>(-1);

// The kind a value tag announces, or noTag. Inline: the decoder asks once per tag byte.
constexpr ObjectType tagType(std::uint8_t byte) noexcept {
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
