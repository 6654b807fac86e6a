/*
 * Reads a definition text with the driver's own parser and reduces the result to a few facts. The
 * text is parsed as XML first and the card is filled from that document; a driver error on the way
 * becomes a std::runtime_error. The relay tables are then built only to measure them, and
 * everything but their size is dropped.
 */
#include "emulator/DefinitionFacts.h"

#include <tinyxml.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "link/errors/InternalException.h"
#include "switch/model/DcfCard.h"
#include "switch/model/RelayTableBuilder.h"

namespace emulator {

DefinitionFacts readDefinitionFacts(const std::string& definition) {
    // Declared outside the try block because the facts are taken from it after the XML document is
    // gone.
    DcfCard card;
    try {
        TiXmlDocument document;
        std::istringstream in(definition);
        parseDefinitionDocument(document, in);
        readMainDefinition(document, card);
    } catch (const InternalException& e) {
        char code[16];
        // Eight hex digits with leading zeros: code 0x1F prints as 0x0000001F, ten characters and
        // the NUL, which fit the buffer.
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(e.code));
        throw std::runtime_error(std::string("not a module definition (") + code + "): " + e.message);
    }
    DefinitionFacts facts;
    facts.manufacturer = card.module.system.manufacturer;
    facts.model = card.module.system.model;
    facts.isTemplate = card.isTemplate;
    facts.libraries = card.module.libraries;
    // The card has a coil for every coil its relay tables name: the open image spans them all.
    std::map<std::string, std::int32_t> coils, complements;
    CoilStateBits open, latchingReset, openHigh, readbackAvailable, readbackInverted;
    std::vector<std::string> names;
    buildRelayTables({coils, complements, open, latchingReset, openHigh, readbackAvailable, readbackInverted},
                     card.module.relays, card.module.parallelIOs, card.module.attenuators,
                     card.definitions.attenuatorDefinitions, names, "");
    // The largest of the five images counts: with sizes of 2, 2, 1, 3 and 0 words the result is 3.
    // When none has a word it stays 0.
    for (const CoilStateBits* image :
         {&open, &latchingReset, &openHigh, &readbackAvailable, &readbackInverted})
        facts.coilWords = std::max(facts.coilWords, image->words.size());
    return facts;
}

} // namespace emulator
