#pragma once
// Emulated cards that serve their module definitions, as the module definition loader reads them:
// over the object protocol the definition text, the card's model and a template's relay identifiers
// are values of the card; a Tarlo card answers the card check, the model query and the relay
// identifier query at its slot and keeps its definition files in the host's file storage.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emulator/HttpCard.h"
#include "emulator/TarloEmulator.h"
#include "emulator/TarloFiles.h"

namespace emulator {

// The definition text under "switch/moduleDefinition.dcf" and "switch/dcf", the model under
// "common/model" and, for a template card, the identifiers under "switch/relay_ids".
void serveDefinition(HttpCard& card, const std::string& definition, const std::string& model,
                     const std::vector<std::int64_t>& relayIds = {});

// A Tarlo card at one slot of an emulated host. Its files go to the store that serves the file
// commands at the host's own node.
class TarloDefinitionCard {
public:
    TarloDefinitionCard(TarloEmulator& host, TarloFiles& files, int slot);

    // The status the card check (0x7FFF0001) answers with; 0 at first.
    void setCheckStatus(std::int32_t status);
    // The reply to the model query (0x7FFF0005): status 0 and the two texts, the model second.
    void setModel(const std::string& first, const std::string& model);
    void setModelStatus(std::int32_t status);
    // The relay identifiers of each board (0x10027); a board beyond the list answers endStatus.
    void setRelayIds(std::vector<std::vector<std::int32_t>> boards, std::int32_t endStatus);
    void addFile(const std::string& name, std::string content);

private:
    struct State {
        std::mutex mutex;
        std::int32_t checkStatus = 0;
        std::int32_t modelStatus = 0;
        std::string firstText;
        std::string model;
        std::vector<std::vector<std::int32_t>> boards;
        std::int32_t endStatus = 0;
    };

    TarloFiles& files_;
    int slot_;
    std::shared_ptr<State> state_;
};

} // namespace emulator
