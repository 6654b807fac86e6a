#pragma once
// The value rules of module definition documents: texts, names, the two boolean spellings, decimal
// and hex attributes, numbers in element text, and the bounds that keep a hostile file from making
// the coil images huge.
#include <cstdint>
#include <set>
#include <string>

class TiXmlElement;
class TiXmlNode;

namespace dcf {

// A coil number beyond this makes the document malformed: every image grows to the highest coil,
// so an unchecked number from a file would decide how much memory the driver takes.
constexpr long long kMaxCoilBit = 65536;
// Attenuator settings are 32-bit masks.
constexpr long long kMaxMaskBit = 31;

// Raised by the element readers when a number is out of bounds or does not read whole; the passes
// turn it into a failed read, which the loader reports as a malformed file.
struct OutOfRange {};

// The element when the node is an element of that name, else null.
const TiXmlElement* elementNamed(const TiXmlNode* node, const char* name);

// Concatenation of the element's text children.
std::string elementText(const TiXmlElement& element);
// The first white-space-delimited word of the element's text (empty when there is none).
std::string elementName(const TiXmlElement& element);

// Attribute value, empty when missing.
std::string attributeText(const TiXmlElement& element, const char* name);
// True unless the value is exactly "false" (a missing attribute is true).
bool trueUnlessFalse(const TiXmlElement& element, const char* name);
// False unless the value is exactly "true".
bool falseUnlessTrue(const TiXmlElement& element, const char* name);

// A definition identifier attribute: stored into id and recorded as referenced when present.
void readReference(const TiXmlElement& element, const char* name, std::string& id,
                   std::set<std::string>& referenced);

// Numbers present in a document must read whole, blanks around them allowed; anything else raises
// OutOfRange. A missing attribute leaves out untouched.
// A decimal attribute (sign allowed); false when it is missing.
bool readDecimal(const TiXmlElement& element, const char* name, long long& out);
// A hexadecimal attribute (sign and 0x prefix allowed). Values up to 0xFFFFFFFF are kept as their
// 32 bits, larger ones are refused. Returns 0 when a value was stored and 1 when it is missing.
int readHex(const TiXmlElement& element, const char* name, std::int32_t& out);
// A floating-point attribute; false when it is missing.
bool readDouble(const TiXmlElement& element, const char* name, double& out);

// Numbers in element text.
void readInteger(const std::string& text, long long& out);
void readFloat(const std::string& text, double& out);
// An integer of element text that fits 32 bits.
void readInt32(const std::string& text, std::int32_t& out);

// A coil number from a document: raises OutOfRange beyond kMaxCoilBit; any negative value is -1 or
// the value itself (both mean "no coil" to every reader).
std::int32_t coilBit(long long value);

} // namespace dcf
