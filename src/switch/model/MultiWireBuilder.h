#pragma once
// Multi-wire channels bundle up to eight of the card's channels; two of them are joined by a meta
// connection when the relays of one card join their members wire by wire.
#include <string>
#include <vector>

#include "switch/model/DcfRecords.h"
#include "switch/model/GraphContainers.h"

void buildMultiWireChannels(MetaChannelMap& multiWireChannels, const BaseChannelMap& baseChannels,
                            MetaConnectionList& metaConnections,
                            const std::vector<DcfMultiWireChannel>& records, const std::string& qualifier);

// The position of c that joins x and y when one of them is c's common; -1 otherwise.
int joiningPosition(const path::AbstractConnection& c, const path::Channel* x, const path::Channel* y);
