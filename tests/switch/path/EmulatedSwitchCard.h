#pragma once
// An object-protocol switch card on the HTTP card emulator: its module definition, model, coil words
// and debounce flag, and the coil words the driver wrote to it. Shared by the path tests, the path
// benchmarks and the demo.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/HttpEmulator.h"
#include "link/jboe/Object.h"

namespace pathtest {

inline std::string readTextFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline jboe::Object wordArray(const std::vector<std::int64_t>& words) {
    jboe::Object array;
    array.resize(0);
    for (std::int64_t word : words)
        array[array.size()] = jboe::Object(word);
    return array;
}

// Makes the card a settled switch card of the given model and definition with every coil word 0.
inline void makeSwitchCard(emulator::HttpCard& card, const std::string& definitionText,
                           const std::string& model, std::size_t coilWords = 1) {
    card.setValue("switch/moduleDefinition.dcf", jboe::Object(definitionText));
    card.setValue("common/model", jboe::Object(model));
    card.setValue("switch/is_debounced", jboe::Object(true));
    card.setValue("switch/coil_states", wordArray(std::vector<std::int64_t>(coilWords, 0)));
}

// The coil words the card holds now, as the driver last wrote them.
inline std::vector<std::int64_t> coilWords(const emulator::HttpCard& card) {
    std::vector<std::int64_t> words;
    const auto value = card.value("switch/coil_states");
    if (!value || value->type() != jboe::ObjectType::array) return words;
    for (std::size_t i = 0; i < value->size(); ++i)
        words.push_back(value->at(i).asInt64());
    return words;
}

// How many times the driver wrote the card's coil words since the log was last cleared.
inline int coilWrites(const emulator::HttpEmulator& server, const std::string& cardName) {
    int writes = 0;
    for (const auto& request : server.requests())
        if (request.method == "PUT" && request.card == cardName &&
            request.target.ends_with("/switch/coil_states"))
            ++writes;
    return writes;
}

} // namespace pathtest
