#pragma once
// Builds the model of one card from its module definition records: the port, attenuator and
// characteristics tables, the connections and channels, the multi-wire channels and their meta
// connections, then the relay tables and coil images.
#include <cstdint>
#include <string>
#include <vector>

#include "switch/model/ChannelDefinition.h"
#include "switch/model/DcfCard.h"
#include "switch/model/GraphContainers.h"
#include "switch/model/ModelTables.h"
#include "switch/routing/RelayStateImages.h"

// What the building fills: the routing model's containers and the switch model's tables.
struct ModelTargets {
    BaseChannelMap& baseChannels;
    BaseConnectionList& baseConnections;
    MetaChannelMap& metaChannels;
    MetaConnectionList& metaConnections;
    RelayStateImages& images;
    std::vector<ParallelIOEntry>& parallelIOs;
    VerifyOutputSelector& verifyOutput;
    std::vector<AttenuatorEntry>& attenuators;
    std::vector<ChannelDefinition>& channelDefinitions;
};

// card: the records after any template instantiation. qualifier: the card's decimal slot and "!".
void buildCardModel(ModelTargets targets, const DcfCard& card, std::int32_t moduleIndex,
                    const std::string& qualifier, bool disableInUseCheck);
