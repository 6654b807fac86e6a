#pragma once
// Reading module definitions in tests: from text or from a test card under tests/data.
#include <tinyxml.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "switch/model/DcfCard.h"

namespace dcftest {

inline std::string dataPath(const std::string& name) {
    return std::string(ZELTO_TEST_DATA_DIR) + "/" + name;
}

inline DcfCard readCardStream(std::istream& in) {
    TiXmlDocument document;
    parseDefinitionDocument(document, in);
    DcfCard card;
    readMainDefinition(document, card);
    return card;
}

inline DcfCard readCardText(const std::string& xml) {
    std::istringstream in(xml);
    return readCardStream(in);
}

inline DcfCard readCardFile(const std::string& name) {
    std::ifstream in(dataPath(name));
    if (!in) throw std::runtime_error("missing test card " + name);
    return readCardStream(in);
}

// A main document holding the given children of the root.
inline std::string root(const std::string& children) {
    return "<orvSwitch>" + children + "</orvSwitch>";
}

} // namespace dcftest
