#pragma once
// Expands the "%s" inserts of a message text. Texts are never handed to printf: any other "%"
// sequence is copied as it stands, so a stray "%" in a text or an insert is harmless.
#include <string>
#include <string_view>

namespace messages {

// Fills the first "%s" with inserts[0], the next with inserts[1], ...; a "%s" without an insert
// vanishes, inserts beyond the text's "%s" count are ignored, and "%%" stands for one "%".
std::string fillInserts(std::string_view text, const std::string* inserts, std::size_t count);

} // namespace messages
