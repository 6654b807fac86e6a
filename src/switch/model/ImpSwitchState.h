#pragma once
// The switch model of one session: the cards, their relay tables and coil images, the routing
// model, the attenuator, parallel I/O and channel-characteristics tables, and the lookup of
// channels by the names users give.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "switch/model/CardModelBuilder.h"
#include "switch/model/ChannelDefinition.h"
#include "switch/model/ChannelIndex.h"
#include "switch/model/ModelTables.h"
#include "switch/model/ModuleEntry.h"
#include "switch/model/State.h"
#include "switch/routing/RelayStateImages.h"
#include "switch/routing/SwitchTopology.h"

// The session core; the model only borrows it for the device link and the options.
class ImpZeltoInherent;

class ImpSwitchState : public State {
public:
    ImpSwitchState() = default;
    ~ImpSwitchState() override;
    ImpSwitchState(const ImpSwitchState&) = delete;
    ImpSwitchState& operator=(const ImpSwitchState&) = delete;

    // The channel or multi-wire channel a user's name denotes, or null. Blanks around the name are
    // ignored; a name without "!" gets the single card's qualifier. A multi-wire channel hides a
    // channel of the same name.
    path::AbstractChannel* FindChannel(const std::string& name) const;
    // The channels of a comma-separated list, in list order; a trailing comma adds nothing. Raises
    // 0x80047020 for a piece that names no channel (an empty piece included).
    std::vector<path::AbstractChannel*> SplitChannelList(const std::string& list) const;

    // What the model building of a card fills. Requires the routing model. The channel look-up
    // starts afresh after it.
    ModelTargets modelTargets();
    // Rebuilds the module list and the single card's qualifier from the device link.
    void LoadModules();

    bool connected = false;
    bool relayLevelMode = false;
    RelayStateImages images;
    std::unique_ptr<SwitchTopology> topology; // made by the driver object
    std::vector<AttenuatorEntry> attenuators;
    std::vector<ParallelIOEntry> parallelIOs;
    VerifyOutputSelector verifyOutput;
    std::vector<ChannelDefinition> channelDefinitions; // indexed by a channel's characteristicsIndex
    std::deque<ModuleEntry> modules;                   // position = module index
    ImpZeltoInherent* core = nullptr;                  // not owned
    std::string singleModulePrefix;                    // "<slot>!" when the session drives one card
    std::map<std::int32_t, std::string> manufacturerBySlot;
    std::map<std::int32_t, std::string> modelBySlot;

private:
    mutable ChannelIndex channelIndex_; // made on the first look-up after a change of the model
};

// A user's channel name as the model names it: blanks around it cut; prefix put in front when the
// name has no "!". A name of blanks only is empty, without prefix.
std::string normalizeChannelName(const std::string& name, const std::string& prefix);
