/*
 * Holds the conversions that the element readers share. Each number goes through wholeNumber,
 * which throws OutOfRange unless the whole text is one number that fits the type; the callers then
 * apply their narrower bounds. Since the throw comes before the assignment, a refused number
 * leaves the output untouched, just as a missing attribute does.
 */
#include "switch/model/DcfValues.h"

#include <tinyxml.h>

#include <cstring>
#include <limits>
#include <sstream>

namespace dcf {

const TiXmlElement* elementNamed(const TiXmlNode* node, const char* name) {
    const TiXmlElement* element = node ? node->ToElement() : nullptr;
    return element && std::strcmp(element->Value(), name) == 0 ? element : nullptr;
}

std::string elementText(const TiXmlElement& element) {
    std::string text;
    // Only direct text children count: a comment between two pieces of text is skipped and the
    // pieces join, while text inside nested elements is left out.
    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling())
        if (const TiXmlText* part = child->ToText()) text += part->Value();
    return text;
}

std::string elementName(const TiXmlElement& element) {
    std::istringstream in(elementText(element));
    std::string word;
    in >> word;
    return word;
}

std::string attributeText(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? value : "";
}

bool trueUnlessFalse(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return !value || std::strcmp(value, "false") != 0;
}

bool falseUnlessTrue(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value && std::strcmp(value, "true") == 0;
}

void readReference(const TiXmlElement& element, const char* name, std::string& id,
                   std::set<std::string>& referenced) {
    // An attribute that is present but empty still counts: the empty identifier is stored and
    // recorded.
    if (const char* value = element.Attribute(name)) {
        id = value;
        referenced.insert(id);
    }
}

namespace {

bool onlySpaceFollows(std::istream& in) {
    in >> std::ws;
    // The test is eof, not the stream's success, because a number that ends the text has already
    // set eof and skipping blanks then marks the stream as failed. For "12 " the blanks run to the
    // end and the answer is true; for "12 x" the skip stops at the x and it is false.
    return in.eof();
}

// A number is taken only when the whole text is that number (blanks around it allowed): read as
// its prefix, "1e9" would name coil 1 and "abc" or "" coil 0.
template <class T> T wholeNumber(const std::string& text, std::ios_base& (*base)(std::ios_base&)) {
    std::istringstream in(text);
    T v{};
    // Extraction also fails on a number too large for T, so overflow raises OutOfRange instead of
    // giving a clamped value.
    if (!(in >> base >> v) || !onlySpaceFollows(in)) throw OutOfRange{};
    return v;
}

} // namespace

bool readDecimal(const TiXmlElement& element, const char* name, long long& out) {
    const char* value = element.Attribute(name);
    if (!value) return false;
    out = wholeNumber<long long>(value, std::dec);
    return true;
}

int readHex(const TiXmlElement& element, const char* name, std::int32_t& out) {
    const char* value = element.Attribute(name);
    if (!value) return 1;
    const auto v = wholeNumber<long long>(value, std::hex);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::uint32_t>::max())
        throw OutOfRange{};
    // Going through the unsigned type keeps the low 32 bits: "FFFFFFFF" and "-1" both become -1,
    // and "80000000" becomes the lowest 32-bit integer.
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return 0;
}

bool readDouble(const TiXmlElement& element, const char* name, double& out) {
    const char* value = element.Attribute(name);
    if (!value) return false;
    out = wholeNumber<double>(value, std::dec);
    return true;
}

void readInteger(const std::string& text, long long& out) {
    out = wholeNumber<long long>(text, std::dec);
}

void readFloat(const std::string& text, double& out) {
    out = wholeNumber<double>(text, std::dec);
}

void readInt32(const std::string& text, std::int32_t& out) {
    long long v = 0;
    readInteger(text, v);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw OutOfRange{};
    out = static_cast<std::int32_t>(v);
}

// 65536 is still accepted and 65537 raises OutOfRange. A negative value that fits 32 bits passes
// unchanged, -5 as -5; one below that range becomes -1, so the final cast cannot change a value.
std::int32_t coilBit(long long value) {
    if (value > kMaxCoilBit) throw OutOfRange{};
    if (value < std::numeric_limits<std::int32_t>::min()) return -1;
    return static_cast<std::int32_t>(value);
}

} // namespace dcf
