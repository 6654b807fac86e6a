#pragma once
// A trace file as a parser reads it: the root elements, and what the root holds in order, "M" for
// a "Method" element and "C" for a comment, with the comments' texts and the methods' names.
#include <string>
#include <vector>

#include <tinyxml.h>

namespace fwtest {

struct ParsedTrace {
    std::string error; // the parser's, empty when the file parses
    int roots = 0;
    std::string records;
    std::vector<std::string> comments;
    std::vector<std::string> names; // each "Method" element's Name, in order
};

inline ParsedTrace parsed(const std::string& text) {
    ParsedTrace trace;
    TiXmlDocument document;
    document.Parse(text.c_str());
    if (document.Error()) trace.error = document.ErrorDesc();
    for (const TiXmlElement* root = document.FirstChildElement(); root; root = root->NextSiblingElement()) {
        ++trace.roots;
        for (const TiXmlNode* child = root->FirstChild(); child; child = child->NextSibling()) {
            if (const TiXmlComment* comment = child->ToComment()) {
                trace.records += 'C';
                trace.comments.push_back(comment->Value());
            } else if (const TiXmlElement* method = child->ToElement();
                       method && std::string(method->Value()) == "Method") {
                trace.records += 'M';
                const char* name = method->Attribute("Name");
                trace.names.push_back(name ? name : "");
            }
        }
    }
    return trace;
}

} // namespace fwtest
