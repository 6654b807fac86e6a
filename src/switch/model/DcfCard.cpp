#include "switch/model/DcfCard.h"

#include <tinyxml.h>

#include <cstring>
#include <iterator>
#include <string>

#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "switch/model/DcfPasses.h"
#include "switch/model/DocumentDepth.h"
#include "switch/model/ModelError.h"

void parseDefinitionDocument(TiXmlDocument& document, std::istream& in) {
    // TinyXML's stream extraction can loop for ever on some malformed tags; its parser over the
    // whole text reads the same documents and fails cleanly on the rest.
    std::string text;
    // A file or text stream tells its length, so that a large definition is read into one block
    // instead of being copied at every doubling; a card file stream does not, and grows.
    std::streambuf& source = *in.rdbuf();
    if (const auto start = source.pubseekoff(0, std::ios::cur, std::ios::in); start != std::streampos(-1)) {
        const auto end = source.pubseekoff(0, std::ios::end, std::ios::in);
        source.pubseekpos(start, std::ios::in);
        if (end != std::streampos(-1) && end > start)
            text.reserve(static_cast<std::size_t>(end - start) + utils::kXmlParserOverreach);
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (utils::parseBoundedXml(document, std::move(text), dcf::kMaxElementDepth) != utils::XmlParse::Parsed)
        throw modelError(E_ZELTOSWITCH_DCF_MALFORMED);
}

void readMainDefinition(const TiXmlDocument& document, DcfCard& card) {
    if (!readModuleElements(document, card.module, card.references) ||
        !readDefinitionElements(document, card.references, card.definitions))
        throw modelError(E_ZELTOSWITCH_DCF_MALFORMED);
    const char* type = document.RootElement()->Attribute("type");
    card.isTemplate = type && std::strcmp(type, "template") == 0;
}

void readLibraryDefinition(const TiXmlDocument& document, DcfCard& card) {
    if (!readDefinitionElements(document, card.references, card.definitions))
        throw modelError(E_ZELTOSWITCH_DCF_MALFORMED);
}
