#pragma once
// The parts of a card's model that are plain tables: parallel I/O ports, attenuators and channel
// characteristics. Each appends to the session-wide table, so indexes count over every card.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "switch/model/ChannelDefinition.h"
#include "switch/model/DcfRecords.h"
#include "switch/model/ModelTables.h"

// A port with a non-zero errorMask becomes the verification port; the last such port wins.
void appendParallelIOTable(const std::vector<DcfParallelIO>& ports, std::int32_t moduleIndex,
                           std::vector<ParallelIOEntry>& table, VerifyOutputSelector& verifyOutput);

// Attenuators whose definition was not loaded are left out.
void appendAttenuatorTable(const std::vector<DcfAttenuator>& attenuators,
                           const std::map<std::string, DcfAttenuatorDefinition>& definitions,
                           std::int32_t moduleIndex, std::vector<AttenuatorEntry>& table);

// Appends the definitions in ascending identifier order; returns identifier -> table index.
std::map<std::string, std::int32_t>
appendChannelDefinitionTable(const std::map<std::string, ChannelDefinition>& definitions,
                             std::vector<ChannelDefinition>& table);
