#pragma once
// The check behind the nesting bound of link/utils/BoundedXml.h: what the scan lets through, the
// parser does not nest deeper than the bound, and what it refuses as malformed the parser cannot
// read either. Shared by the differential test and the fuzz target.
#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "link/utils/BoundedXml.h"

namespace testsupport {

// The most element ancestors any node of the document has. Walked without recursion, so that the
// check itself cannot overflow the stack on the document it measures.
inline std::size_t deepestNesting(const TiXmlDocument& document) {
    std::size_t depth = 0, deepest = 0; // depth: element ancestors of node
    const TiXmlNode* node = document.FirstChild();
    while (node) {
        deepest = std::max(deepest, depth);
        if (node->FirstChild()) {
            if (node->ToElement()) ++depth;
            node = node->FirstChild();
            continue;
        }
        while (node && !node->NextSibling()) {
            node = node->Parent();
            if (node == &document)
                node = nullptr;
            else if (node->ToElement())
                --depth;
        }
        if (node) node = node->NextSibling();
    }
    return deepest;
}

// Empty when the scan holds for the text with the bound, else what went wrong. A text the scan
// refuses as too deep is never parsed: refusing is always safe. Otherwise the parser reads it as it
// would without the scan; its document counts whether or not the parse ends in an error, for the
// parser has descended that far either way.
inline std::string scanViolation(const std::string& text, std::size_t bound) {
    TiXmlDocument bounded;
    const utils::XmlParse verdict = utils::parseBoundedXml(bounded, text, bound);
    if (verdict == utils::XmlParse::TooDeep) return {};
    std::string padded = text;
    padded.append(utils::kXmlParserOverreach, '\0');
    TiXmlDocument document;
    document.Parse(padded.c_str());
    if (const std::size_t depth = deepestNesting(document); depth > bound)
        return "let through, and the parser nests it " + std::to_string(depth) + " deep";
    if (verdict == utils::XmlParse::Malformed && !document.Error())
        return "refused as malformed, and the parser reads it";
    return {};
}

} // namespace testsupport
