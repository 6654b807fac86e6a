#pragma once
// One parallel I/O port of the parallel I/O collection, built from the switch model's record. A
// hard port is the card's own (Tarlo commands or object keys under "parallel_io/<board>/"); a soft
// port is a group of relay coils, one per bit. The port caches the data and output-enable mask
// last written, so that the verification output changes only its own lines.
#include <cstdint>
#include <string>
#include <vector>

#include "switch/model/ModelTables.h"
#include "switch/parts/LibSwitchParallelIO.h"

class ImpZeltoInherent;

class ImpSwitchParallelIO : public LibSwitchParallelIO {
public:
    ImpSwitchParallelIO(ImpZeltoInherent* core, const ParallelIOEntry& entry);

    // Hard ports only.
    std::int32_t get_OutputEnableMask(std::int32_t& val) override;
    std::int32_t put_OutputEnableMask(std::int32_t val) override;
    // A soft port reads and writes its coils; a value needing more bits than it has is refused.
    std::int32_t get_Data(std::int32_t& val) override;
    std::int32_t put_Data(std::int32_t val) override;

    // New data (value AND mask) OR (cached data AND NOT mask); new output-enable mask cached mask OR
    // mask. Both are cached once the card took them. A soft port sets the masked coils instead.
    void WriteMaskedOutput(std::int32_t value, std::int32_t mask);
    // Output-enable mask := cached mask AND NOT mask. A soft port has no mask to change.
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

private:
    bool soft() const { return kind != kParallelIOKindHard; }
    // The hard port's reads and writes, raising what the card or the link reported.
    std::int32_t readTarlo(std::uint32_t command);
    void writeTarlo(std::uint32_t command, std::int32_t value);
    void writeData(std::int32_t value);
    void writeMask(std::int32_t value);
    // Sets the soft port's coils for the bits of mask and sends this card's changed coils.
    void writeCoils(std::int32_t value, std::int32_t mask, bool verified);
};
