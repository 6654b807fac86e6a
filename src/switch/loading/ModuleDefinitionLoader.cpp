/*
 * Walks the module list from last to first and turns each card's definition into its part of the
 * switch model. For each card the main definition is read first, then the libraries it names, then
 * the relay identifiers if it is a template; only then are the per-slot maps filled and the model
 * built. Failures leave as exceptions, so the steps after a failing one do not run and nothing is
 * rolled back here.
 */
#include "switch/loading/ModuleDefinitionLoader.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>

#include "core/options/DriverOptions.h"
#include "core/session/ImpZeltoInherent.h"
#include "link/device/ClientManager.h"
#include "link/errors/ErrorManager.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "switch/loading/DefinitionFileNames.h"
#include "switch/loading/TarloCardCommands.h"
#include "switch/model/CardFamilies.h"
#include "switch/model/DcfCard.h"

namespace {

constexpr const char* kMainDefinitionFile = "moduleDefinition.dcf";

std::string dashed(std::string model) {
    std::replace(model.begin(), model.end(), '_', '-');
    return model;
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

ModuleDefinitionLoader::ModuleDefinitionLoader(DefinitionSession session, DefinitionTargets targets)
    : session_(session), targets_(targets) {}

void ModuleDefinitionLoader::raise(ErrorCode code, const std::string& insert) const {
    throw InternalException(code, session_.errors.formatMessage(code, insert));
}

void ModuleDefinitionLoader::LoadModuleDefinitions() {
    // The signed index lets an empty list start at -1 and skip the loop; an unsigned one could
    // never fall below 0.
    for (auto n = static_cast<std::int32_t>(targets_.modules.size()) - 1; n >= 0; --n) {
        const ModuleEntry& e = targets_.modules[n];
        if (e.transport == kTransportTarlo)
            checkTarloCard(session_.errors, session_.link.getTarloClient(), e.tarloNode);
        LoadModuleDefinition(n);
        // Has to follow the load, which is what records the card's reported model in cardModels.
        if (!session_.options.Simulate) checkModel(e);
    }
}

void ModuleDefinitionLoader::checkModel(const ModuleEntry& e) {
    const auto entry = session_.slotMap.find(std::to_string(e.slot));
    // Only object-protocol cards whose slot number appears in slotMap as plain decimal text are
    // compared; others pass unchecked.
    if (entry == session_.slotMap.end() || e.transport != kTransportObjectProtocol) return;
    const std::string specified = dashed(entry->second);
    // A card without a reported model yields an empty text, which fails the prefix test below and
    // raises.
    const auto reported = targets_.cardModels.find(e.slot);
    const std::string actual =
        reported == targets_.cardModels.end() ? "" : dashed(lowerCase(reported->second));
    if (!startsWith(specified, kSecondFamilyPrefix) || !startsWith(actual, kSecondFamilyPrefix))
        raise(E_ZELTOSWITCH_SPECIFIED_MODULE_DOES_NOT_EXIST_AT_SPECIFIED_SLOT,
              " (Slot: " + std::to_string(e.slot) + ", Specified Model: " + specified +
                  ", Actual Model: " + actual + ")");
}

void ModuleDefinitionLoader::LoadModuleDefinition(std::int32_t n) {
    // The same n indexes modules and cardPaths, so both lists must keep the same order; at()
    // throws if n lies outside either.
    const ModuleEntry& e = targets_.modules.at(n);
    const std::string& cardPath = session_.link.cardPaths.at(n);

    DcfCard card;
    {
        // The inner block releases the parsed main document before any library is read.
        TiXmlDocument document;
        ReadDefinitionDocument(document, cardPath, e, kMainDefinitionFile);
        readMainDefinition(document, card);
    }
    for (const std::string& library : card.module.libraries) {
        TiXmlDocument document;
        ReadDefinitionDocument(document, cardPath, e, library);
        readLibraryDefinition(document, card);
    }
    const DcfSystem& system = card.module.system;
    // Must run after the libraries, because it takes the relay definitions collected in card, and
    // before buildCardModel, which expects instantiated records. Relay identifiers are requested
    // from the card only for templates.
    if (card.isTemplate)
        instantiateTemplate(card.module.relays, card.module.channels, ReadRelayIds(e),
                            card.module.relayDefinitionRemaps, card.definitions.relayDefinitions,
                            card.module.portRemaps, e.transport == kTransportObjectProtocol, system.model);

    // Assignment replaces an earlier entry for the slot, whereas the emplace calls below keep the
    // one already there.
    targets_.definitionModels[e.slot] = system.model;
    if (!session_.options.Simulate) readCardModel(cardPath, e);
    if (!system.manufacturer.empty()) targets_.manufacturerBySlot.emplace(e.slot, system.manufacturer);
    if (!system.model.empty()) targets_.modelBySlot.emplace(e.slot, system.model);
    // Every card overwrites them; the cards load from last to first, so the first card decides.
    targets_.numberOfColumns = system.numColumns;
    targets_.numberOfRows = system.numRows;

    buildCardModel(targets_.model, card, n, instrumentNamePrefix(e.slot), session_.disableInUseCheck);
}

void ModuleDefinitionLoader::readCardModel(const std::string& cardPath, const ModuleEntry& e) {
    if (e.transport == kTransportObjectProtocol) {
        jboe::Object model;
        session_.link.getValue(cardPath + "common/model", model);
        targets_.cardModels[e.slot] = model.asString();
        return;
    }
    // A reply without a model text leaves the slot's entry in cardModels as it was.
    if (auto model = readTarloCardModel(session_.errors, session_.link.getTarloClient(), e.tarloNode))
        targets_.cardModels[e.slot] = std::move(*model);
}

RelayIdBoards ModuleDefinitionLoader::ReadRelayIds(const ModuleEntry& e) {
    if (e.transport == kTransportTarlo)
        return readTarloRelayIds(session_.errors, session_.link.getTarloClient(), e.tarloNode);
    jboe::Object ids;
    session_.link.getValue(e.path + "relay_ids", ids);
    if (ids.type() != jboe::ObjectType::array) throw jboe::BadAccess(ids.type(), jboe::ObjectType::array);
    std::vector<std::int32_t> board;
    // Going through uint32 keeps the low 32 bits, so an identifier sent as 4294967295 is stored as
    // -1.
    for (std::size_t i = 0; i < ids.size(); ++i)
        board.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(ids.at(i).asInt64())));
    // The object protocol gives one flat array, returned as a single board; Tarlo cards can return
    // several.
    return {board};
}
