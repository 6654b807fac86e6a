#pragma once
// Loads the module definition of every card of the session into the switch model: checks the card,
// finds its definition (on the card over either protocol, or in the local folder of definition
// files when simulating or when an override names one), reads it with its libraries, fetches a
// template card's relay identifiers, records the models the definition and the card name, and
// builds the card's model.
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "link/errors/ErrorCode.h"
#include "switch/model/CardModelBuilder.h"
#include "switch/model/ModuleEntry.h"
#include "switch/model/TemplateInstantiation.h"

class ClientManager;
class ErrorManager;
class TiXmlDocument;
struct DriverOptions;

// What the session gives the loading; all borrowed.
struct DefinitionSession {
    ClientManager& link;
    ErrorManager& errors;
    const DriverOptions& options;                                // Simulate, DDSControl, Model
    const std::map<std::string, std::string>& slotMap;           // slot text -> model, from "slots"
    const std::map<std::int32_t, std::string>& overrideDcfFiles; // slot -> definition file
    bool disableInUseCheck;
};

// What the loading fills besides the model building's targets.
struct DefinitionTargets {
    ModelTargets model;
    const std::deque<ModuleEntry>& modules;
    std::map<std::int32_t, std::string>& cardModels;       // slot -> model the card reports
    std::map<std::int32_t, std::string>& definitionModels; // slot -> model its definition names
    std::map<std::int32_t, std::string>& manufacturerBySlot;
    std::map<std::int32_t, std::string>& modelBySlot;
    std::int32_t& numberOfColumns;
    std::int32_t& numberOfRows;
};

class ModuleDefinitionLoader {
public:
    ModuleDefinitionLoader(DefinitionSession session, DefinitionTargets targets);

    // Every card, the last of the link's list first. Raises on the first failure; the cards
    // loaded before it stay in the model.
    void LoadModuleDefinitions();
    void LoadModuleDefinition(std::int32_t n);

    // Fills the document from the card's source; fileName matters only for files on Tarlo cards.
    void ReadDefinitionDocument(TiXmlDocument& document, const std::string& cardPath, const ModuleEntry& e,
                                const std::string& fileName);
    void ReadDefinitionObject(TiXmlDocument& document, const std::string& objectPath);
    void ReadLocalDefinition(TiXmlDocument& document, const std::string& name);
    RelayIdBoards ReadRelayIds(const ModuleEntry& e);

private:
    void checkModel(const ModuleEntry& e);
    void readCardModel(const std::string& cardPath, const ModuleEntry& e);
    std::string simulatedModel(const ModuleEntry& e) const;
    [[noreturn]] void raise(ErrorCode code, const std::string& insert = {}) const;

    DefinitionSession session_;
    DefinitionTargets targets_;
};

// The folder of local definition files, from the environment variable "ZeltoLibs"; raises
// 0x80044425 when it is empty or not set.
std::string LibraryFolder(const ErrorManager& errors);
