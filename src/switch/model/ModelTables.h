#pragma once
// The switch model's tables of attenuators and parallel I/O ports that the channel, attenuator and
// parallel I/O objects are built from, and the port that signals relay read-back mismatches.
#include <cstdint>
#include <string>
#include <vector>

struct AttenuatorStep {
    double setting = 0.0;  // attenuation in dB
    std::int32_t mask = 0; // the mask bits that produce it
};

struct AttenuatorEntry {
    std::string name; // without slot qualifier
    std::string definitionId;
    std::string extraText; // left empty here; the attenuator object copies it
    std::int32_t moduleIndex = 0;
    std::vector<std::int32_t>
        physicalBits; // coil of each mask bit; -1 for a bit the definition does not name
    double linearStep = 0.0;
    double linearOffset = 0.0;
    std::int32_t width = 0;
    std::vector<AttenuatorStep> steps; // in document order
};

enum ParallelIOKind : std::int32_t {
    kParallelIOKindSoft = 10, // emulated with relay coils at bitOffsets
    kParallelIOKindHard = 11, // the card's own port
};

struct ParallelIOEntry {
    std::string name; // without slot qualifier
    ParallelIOKind kind = kParallelIOKindSoft;
    std::int32_t moduleIndex = 0;
    std::vector<std::int32_t> bitOffsets;
    std::int32_t boardNumber = -1;
};

struct VerifyOutputSelector {
    std::int32_t state = 0;      // 0 idle, 1 error output set, 2 error output cleared
    std::int32_t portIndex = -1; // into the parallel I/O table; -1 none
    std::int32_t errorSetValue = 0;
    std::int32_t errorClearValue = 0;
    std::int32_t errorMask = 0;
};
