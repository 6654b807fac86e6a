#include "link/utils/BoundedXml.h"

#include <tinyxml.h>

namespace utils {

namespace {

// The position just after the first `end` at or after from, or npos.
std::size_t after(std::string_view text, std::size_t from, std::string_view end) {
    const std::size_t at = text.find(end, from);
    return at == std::string_view::npos ? at : at + end.size();
}

// The position just after the '>' that closes the tag starting at from, skipping quoted values;
// sets selfClosing when the tag ends in "/>".
std::size_t tagEnd(std::string_view text, std::size_t from, bool& selfClosing) {
    char quote = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            selfClosing = i > from && text[i - 1] == '/';
            return i + 1;
        }
    }
    return std::string_view::npos;
}

} // namespace

bool nestsWithin(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = text.substr(i);
        if (rest.substr(0, 4) == "<!--") {
            i = after(text, i + 4, "-->");
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            i = after(text, i + 9, "]]>");
        } else if (rest.substr(0, 2) == "<?") {
            i = after(text, i + 2, "?>");
        } else if (rest.substr(0, 2) == "<!") {
            i = after(text, i + 2, ">");
        } else if (rest.substr(0, 2) == "</") {
            if (depth > 0) --depth;
            i = after(text, i + 2, ">");
        } else {
            bool selfClosing = false;
            i = tagEnd(text, i + 1, selfClosing);
            if (!selfClosing && ++depth > maxDepth) return false;
        }
        if (i == std::string_view::npos) break;
    }
    return true;
}

XmlParse parseBoundedXml(TiXmlDocument& document, std::string text, std::size_t maxDepth) {
    if (!nestsWithin(text, maxDepth)) return XmlParse::TooDeep;
    text.append(kXmlParserOverreach, '\0');
    document.Parse(text.c_str());
    return document.Error() ? XmlParse::Malformed : XmlParse::Parsed;
}

} // namespace utils
