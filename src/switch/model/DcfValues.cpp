#include "switch/model/DcfValues.h"

#include <tinyxml.h>

#include <cstdlib>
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
    if (const char* value = element.Attribute(name)) {
        id = value;
        referenced.insert(id);
    }
}

bool readDecimal(const TiXmlElement& element, const char* name, long long& out) {
    const char* value = element.Attribute(name);
    if (!value) return false;
    // strtoll reads what "%d" reads (white space, sign, digits) but clamps instead of overflowing.
    char* end = nullptr;
    long long v = std::strtoll(value, &end, 10);
    if (end == value) return false;
    out = v;
    return true;
}

int readHex(const TiXmlElement& element, const char* name, std::int32_t& out) {
    const char* value = element.Attribute(name);
    if (!value) return 1;
    std::istringstream in(value);
    long long v = 0;
    if (!(in >> std::hex >> v)) return 1;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::uint32_t>::max())
        return 1;
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return 0;
}

bool readInteger(const std::string& text, long long& out) {
    std::istringstream in(text);
    long long v = 0;
    if (!(in >> v)) return false;
    out = v;
    return true;
}

bool readFloat(const std::string& text, double& out) {
    std::istringstream in(text);
    double v = 0.0;
    if (!(in >> v)) return false;
    out = v;
    return true;
}

bool readInt32(const std::string& text, std::int32_t& out) {
    long long v = 0;
    if (!readInteger(text, v) || v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

std::int32_t coilBit(long long value) {
    if (value > kMaxCoilBit) throw OutOfRange{};
    if (value < std::numeric_limits<std::int32_t>::min()) return -1;
    return static_cast<std::int32_t>(value);
}

} // namespace dcf
