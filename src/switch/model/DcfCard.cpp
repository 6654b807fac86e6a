#include "switch/model/DcfCard.h"

#include <tinyxml.h>

#include <cstring>

#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "switch/model/DcfPasses.h"
#include "switch/model/ModelError.h"

void parseDefinitionDocument(TiXmlDocument& document, std::istream& in) {
    in >> document;
    if (document.Error()) throw modelError(E_ZELTOSWITCH_DCF_MALFORMED);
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
