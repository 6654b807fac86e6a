// Module definitions come from the cards: any bytes must read and build, or fail with a driver
// error, without crashing, hanging or taking memory beyond the bounds of the readers.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"
#include "switch/model/DcfCard.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/model/TemplateInstantiation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        TiXmlDocument document;
        std::istringstream in(text);
        parseDefinitionDocument(document, in);
        DcfCard card;
        readMainDefinition(document, card);
        readLibraryDefinition(document, card); // the same document again, as a library
        if (card.isTemplate) {
            // A few identifiers that the test cards' remaps know, on two boards.
            const RelayIdBoards ids{{0x101, 0x102, 0x101, 0}, {0x102, 0x101}};
            instantiateTemplate(card.module.relays, card.module.channels, ids,
                                card.module.relayDefinitionRemaps, card.definitions.relayDefinitions,
                                card.module.portRemaps, size % 2 == 0, card.module.system.model);
        }
        static ErrorManager errors;
        ImpSwitchState state;
        state.topology = std::make_unique<SwitchTopology>(errors);
        // Two cards in neighbouring slots, so that shared and neighbour channels meet.
        buildCardModel(state.modelTargets(), card, 1, "4!", false);
        buildCardModel(state.modelTargets(), card, 0, "3!", true);
        state.singleModulePrefix = "3!";
        state.FindChannel(card.module.channels.empty() ? "" : card.module.channels.front().name);
    } catch (const InternalException&) {
    }
    return 0;
}
