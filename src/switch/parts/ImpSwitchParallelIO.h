#pragma once
// One parallel I/O port of the parallel I/O collection, built from the switch model's record. The
// port caches the data and output-enable mask it last wrote.
#include <cstdint>
#include <string>
#include <vector>

#include "switch/model/ModelTables.h"
#include "switch/parts/LibSwitchParallelIO.h"

class ImpZeltoInherent;

class ImpSwitchParallelIO : public LibSwitchParallelIO {
public:
    ImpSwitchParallelIO(ImpZeltoInherent* core, const ParallelIOEntry& entry);
    ~ImpSwitchParallelIO() override = default;
    // The Data and OutputEnableMask properties come with the parallel I/O part's own files.

    // New data (value AND mask) OR (cached data AND NOT mask); new output-enable mask cached mask OR
    // mask. Both are cached once the card took them.
    void WriteMaskedOutput(std::int32_t value, std::int32_t mask);
    // Output-enable mask := cached mask AND NOT mask.
    void DisableOutputs(std::int32_t mask);

    ImpZeltoInherent* core;
    std::string name;
    std::int32_t kind;
    std::int32_t moduleIndex;
    std::vector<std::int32_t> bitOffsets;
    std::int32_t boardNumber;
    // Cached output and output-enable mask: what the port last wrote.
    std::int32_t data = 0;
    std::int32_t outputEnableMask = 0;
    bool tarloModule = false;
    std::int32_t tarloNode = 0;
    // Object keys of the port follow this; empty for a Tarlo module.
    std::string objectPrefix;
};
