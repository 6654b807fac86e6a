#pragma once
// What an emulated card needs to know of its own module definition, read with the driver's reader
// so that the card and the session see the same definition: the manufacturer and model it names, whether it
// is a template, the libraries it loads and how many coil words the card's relays take.
#include <cstddef>
#include <set>
#include <string>

namespace emulator {

struct DefinitionFacts {
    std::string manufacturer;
    std::string model;
    bool isTemplate = false;
    std::set<std::string> libraries;
    std::size_t coilWords = 0;
};

// Raises std::runtime_error with the driver's code when the text is not a module definition.
DefinitionFacts readDefinitionFacts(const std::string& definition);

} // namespace emulator
