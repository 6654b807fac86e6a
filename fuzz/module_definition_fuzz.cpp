// Module definitions come from the cards: any bytes must read, or fail with a driver error, without
// crashing, hanging or taking memory beyond the bounds of the readers.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "link/errors/InternalException.h"
#include "switch/model/DcfCard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        TiXmlDocument document;
        std::istringstream in(text);
        parseDefinitionDocument(document, in);
        DcfCard card;
        readMainDefinition(document, card);
        readLibraryDefinition(document, card); // the same document again, as a library
    } catch (const InternalException&) {
    }
    return 0;
}
