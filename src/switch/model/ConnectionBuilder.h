#pragma once
// Relays become connections between the card's channels: one connection per switching element,
// the elements of one relay ganged as partners; then the channel records give the channels their
// flags and characteristics.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "switch/model/DcfRecords.h"
#include "switch/model/GraphContainers.h"

// characteristicsIndex: channel definition id -> index in the characteristics table.
// disableInUseCheck: transfer relays apply the partner rules only among connections of one name.
void buildConnections(BaseChannelMap& channels, BaseConnectionList& connections,
                      const std::vector<DcfRelay>& relays, const std::vector<DcfChannel>& channelRecords,
                      const std::map<std::string, std::int32_t>& characteristicsIndex,
                      const std::string& qualifier, std::int32_t moduleIndex, bool disableInUseCheck);

// The channel of that name, made (configuration channel, no characteristics) when there is none.
path::BaseChannel* getOrCreateBaseChannel(BaseChannelMap& channels, const std::string& name);
