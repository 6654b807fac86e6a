/*
 * Builds a switch model in plain containers so that tests can look at the result directly. A card
 * goes through add(), which first instantiates its relays if it is a template and then runs
 * buildCardModel on the containers handed out by targets(). Cards added one after another gather
 * in the same model, and the accessors read it back by name or as lists of names.
 */
#pragma once
// A switch model without a session: the containers the model building fills, and the loading of
// test cards into them in the order the loader uses.
#include <string>
#include <vector>

#include "switch/model/CardModelBuilder.h"
#include "switch/model/DcfTestSupport.h"
#include "switch/model/TemplateInstantiation.h"

namespace dcftest {

struct BuiltModel {
    BaseChannelMap baseChannels;
    BaseConnectionList baseConnections;
    MetaChannelMap metaChannels;
    MetaConnectionList metaConnections;
    RelayStateImages images;
    std::vector<ParallelIOEntry> parallelIOs;
    VerifyOutputSelector verifyOutput;
    std::vector<AttenuatorEntry> attenuators;
    std::vector<ChannelDefinition> channelDefinitions;

    // The initializers are positional, so their order has to match the members of ModelTargets.
    ModelTargets targets() {
        return {baseChannels, baseConnections, metaChannels, metaConnections,   images,
                parallelIOs,  verifyOutput,    attenuators,  channelDefinitions};
    }

    // The card is taken by value because instantiating a template writes relays and channels into
    // it; the caller's card stays as it was read.
    void add(DcfCard card, int slot, int moduleIndex, const RelayIdBoards& relayIds = {},
             bool disableInUseCheck = false) {
        // This has to come before buildCardModel, which takes the relays from the card. For a card
        // that is no template, relayIds is ignored.
        if (card.isTemplate)
            instantiateTemplate(card.module.relays, card.module.channels, relayIds,
                                card.module.relayDefinitionRemaps, card.definitions.relayDefinitions,
                                card.module.portRemaps, false, card.module.system.model);
        buildCardModel(targets(), card, moduleIndex, std::to_string(slot) + "!", disableInUseCheck);
    }
    void addFile(const std::string& file, int slot, int moduleIndex, const RelayIdBoards& relayIds = {}) {
        add(readCardFile(file), slot, moduleIndex, relayIds);
    }

    path::BaseChannel& channel(const std::string& name) { return *baseChannels.at(name); }
    // Searches the list from the front, so the first connection wins if a name occurs twice. A
    // missing name throws, which ends the test with the name in the message.
    path::BaseConnection& connection(const std::string& name) {
        for (auto& c : baseConnections)
            if (c->name == name) return *c;
        throw std::runtime_error("no connection " + name);
    }
    std::vector<std::string> channelNames() const {
        std::vector<std::string> names;
        for (const auto& [name, c] : baseChannels)
            names.push_back(name);
        return names;
    }
    std::vector<std::string> connectionNames() const {
        std::vector<std::string> names;
        for (const auto& c : baseConnections)
            names.push_back(c->name);
        return names;
    }
    std::vector<std::string> metaChannelNames() const {
        std::vector<std::string> names;
        for (const auto& [name, c] : metaChannels)
            names.push_back(name);
        return names;
    }
};

} // namespace dcftest
