#pragma once
// Instantiation of a template card's relays from the relay identifiers the card reports: each
// position gets the relays of the definition its identifier stands for, under the names
// SW<position> (SW<board>_<position> on cards with several boards), on the coils of that position.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "switch/model/DcfRecords.h"

// One list of identifiers per relay driver board, one identifier per relay position.
using RelayIdBoards = std::vector<std::vector<std::int32_t>>;

// Appends the template relays to relays and the channels they name to channels.
void instantiateTemplate(std::vector<DcfRelay>& relays, std::vector<DcfChannel>& channels,
                         const RelayIdBoards& relayIds, const std::map<std::int32_t, std::string>& remaps,
                         const std::map<std::string, DcfRelayDefinition>& relayDefinitions,
                         const std::map<std::int32_t, std::int32_t>& portRemaps, bool objectProtocol,
                         const std::string& model);

// Appends a copy, under newName, of every definition channel named definitionName.
void copyChannelRenamed(const std::string& definitionName, const std::string& newName,
                        const std::vector<DcfChannel>& definitionChannels, std::vector<DcfChannel>& channels);
