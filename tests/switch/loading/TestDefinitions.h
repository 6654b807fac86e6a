#pragma once
// Test cards of tests/data for sessions that load module definitions: the local folder of
// definition files, and emulated cards of either protocol that serve a test card.
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/DefinitionCard.h"
#include "emulator/HttpCard.h"
#include "emulator/TarloEmulator.h"
#include "emulator/TarloFiles.h"

namespace loadingtest {

inline std::string dataPath(const std::string& name) {
    return std::string(ZELTO_TEST_DATA_DIR) + "/" + name;
}

inline std::string testDefinition(const std::string& file) {
    std::ifstream in(dataPath(file), std::ios::binary);
    if (!in) throw std::runtime_error("missing test card " + file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Simulated sessions and overrides read their definitions from tests/data.
inline void useTestDefinitionFolder() {
    ::setenv("ZeltoLibs", ZELTO_TEST_DATA_DIR, 1);
}

inline void serveTestDefinition(emulator::HttpCard& card, const std::string& file = "mux.dcf",
                                const std::string& model = "MUX_2W4") {
    emulator::serveDefinition(card, testDefinition(file), model);
}

// Tarlo cards at the slots of one emulated host, each serving the test card as its definition file.
class TarloTestCards {
public:
    TarloTestCards(emulator::TarloEmulator& host, const std::vector<int>& slots,
                   const std::string& file = "mux.dcf") {
        for (int slot : slots) {
            emulator::TarloDefinitionCard& card = cards_.emplace_back(host, files_, slot);
            card.setModel("Test maker", "MUX_2W4");
            card.addFile("moduleDefinition.dcf", testDefinition(file));
        }
        files_.serve(host);
    }

    emulator::TarloDefinitionCard& card(std::size_t i) { return cards_.at(i); }
    emulator::TarloFiles& files() { return files_; }

private:
    emulator::TarloFiles files_;
    std::deque<emulator::TarloDefinitionCard> cards_;
};

} // namespace loadingtest
