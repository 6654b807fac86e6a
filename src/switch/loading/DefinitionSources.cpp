// Where a card's module definition comes from: the local folder when simulating or when an override
// names a file, otherwise the card itself, over the object protocol or as a Tarlo card file.
#include <tinyxml.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "core/options/DriverOptions.h"
#include "link/device/ClientManager.h"
#include "link/errors/ErrorManager.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/utils/IFlashStream.h"
#include "platform/OwnFiles.h"
#include "switch/loading/DefinitionFileNames.h"
#include "switch/loading/ModuleDefinitionLoader.h"
#include "switch/loading/SimulatedSlots.h"
#include "switch/model/DcfCard.h"

namespace {

constexpr const char* kLibraryVariable = "ZeltoLibs";

// A folder opens as a stream on Linux, and reading it fails inside the library: only files count.
bool readDefinitionFile(std::istringstream& file, const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return false;
    auto text = ownfiles::readAll(path);
    if (!text) return false;
    file.str(std::move(*text));
    return true;
}

} // namespace

std::string LibraryFolder(const ErrorManager& errors) {
    const char* value = std::getenv(kLibraryVariable);
    if (value == nullptr || *value == '\0')
        throw InternalException(E_ZELTOSWITCH_SIMULATION_NO_ENVIRONMENT_VAR,
                                errors.formatMessage(E_ZELTOSWITCH_SIMULATION_NO_ENVIRONMENT_VAR));
    return libraryFolderFrom(value);
}

void ModuleDefinitionLoader::ReadDefinitionDocument(TiXmlDocument& document, const std::string& cardPath,
                                                    const ModuleEntry& e, const std::string& fileName) {
    // Only Tarlo cards keep libraries as files of their own; every other source answers a library
    // with the main definition again, whose definitions are loaded already.
    if (session_.options.Simulate) {
        ReadLocalDefinition(document, simulatedModel(e));
        return;
    }
    if (const auto file = session_.overrideDcfFiles.find(e.slot); file != session_.overrideDcfFiles.end()) {
        ReadLocalDefinition(document, file->second);
        return;
    }
    if (e.transport == kTransportObjectProtocol) {
        ReadDefinitionObject(document, e.path);
        return;
    }
    const auto hostNode = session_.link.hostNodes.find(cardPath);
    if (hostNode == session_.link.hostNodes.end()) raise(E_ZELTOSWITCH_UNKNOWN_MODULE_TYPE);
    // The name comes from the card's own definition; it must not reach beyond the card's files.
    if (!isPlainFileName(fileName)) raise(E_ZELTOSWITCH_DCF_AVAILABLE);
    utils::iflashstream file(session_.link.getTarloClient(), hostNode->second, e.slot, fileName);
    if (!file.is_open()) raise(E_ZELTOSWITCH_DCF_AVAILABLE);
    parseDefinitionDocument(document, file);
    file.close();
}

void ModuleDefinitionLoader::ReadDefinitionObject(TiXmlDocument& document, const std::string& objectPath) {
    jboe::Object text;
    session_.link.getValue(objectPath + (session_.options.DDSControl ? "dcf" : "moduleDefinition.dcf"), text);
    if (text.type() != jboe::ObjectType::string) raise(E_ZELTOSWITCH_DCF_MALFORMED);
    std::istringstream in(text.asStringRef());
    parseDefinitionDocument(document, in);
}

void ModuleDefinitionLoader::ReadLocalDefinition(TiXmlDocument& document, const std::string& name) {
    const std::string folder = LibraryFolder(session_.errors);
    const auto [first, second] = localDefinitionFileNames(name);
    // Model and override names come from the option string: they name a file of the folder, never
    // a path that leaves it.
    if (!isPlainFileName(first)) raise(E_ZELTOSWITCH_DCF_AVAILABLE);
    std::istringstream file;
    if (!readDefinitionFile(file, folder + first) && !readDefinitionFile(file, folder + second))
        raise(E_ZELTOSWITCH_DCF_AVAILABLE);
    parseDefinitionDocument(document, file);
}

std::string ModuleDefinitionLoader::simulatedModel(const ModuleEntry& e) const {
    if (session_.slotMap.empty() && session_.options.Model.empty())
        raise(E_ZELTOSWITCH_SIMULATING_WITH_NO_SLOTS_SPECIFIED);
    if (const std::string* model = simulatedSlotModel(session_.slotMap, e.slot)) return *model;
    if (!session_.options.Model.empty()) return session_.options.Model;
    raise(E_ZELTOSWITCH_UNKNOWN_MODULE_TYPE);
}
