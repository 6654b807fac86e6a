#pragma once
// The users' list of IVI-C attributes (docs/attributes.md), printed from the driver's attribute
// table and the ID macros of the public header, so that neither can drift from the list.
#include <string>
#include <string_view>
#include <vector>

#include "ZeltoSwitch.h"

namespace attrdoc {

// An attribute ID macro of the header, with the heading of the header section it stands in.
struct AttributeName {
    std::string name;
    ViAttr id;
    std::string section;
};

// The "#define <PREFIX>_ATTR_<NAME> <decimal>" lines of the header text, in its order.
std::vector<AttributeName> attributeNamesIn(std::string_view header);

// The whole document. Throws std::runtime_error when a row of the table has no macro, a macro no
// row, or an ID two macros.
std::string attributeDocument(std::string_view header);

// The one command that writes docs/attributes.md anew.
inline constexpr const char* kRegenerateCommand = "cmake --build build --target attributes-doc";

} // namespace attrdoc
