// No relay a routing call closes may join what a card's scan does: a card whose scan the session does
// not know to be stopped (silent on the question, unable to say, owing a stop it refused) may be
// playing a list the driver cannot judge with the source rule, so where two sources could be joined
// no relay closes on it, nor on a card an external connection wires to it, until a stop or an
// answer tells it stopped.
#include <charconv>
#include <set>

#include "core/frame/CardFailure.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/hooks/SwitchClassMessages.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/routing/AbstractChannel.h"
#include "switch/routing/BaseChannel.h"
#include "switch/routing/SwitchTopology.h"

namespace {

// The slot a qualified channel name carries ("103!R1"), -1 when none.
std::int32_t slotOfChannel(const path::AbstractChannel* channel) {
    const std::string& name = channel->name;
    const std::size_t bang = name.find('!');
    std::int32_t slot = -1;
    if (bang == std::string::npos || std::from_chars(name.data(), name.data() + bang, slot).ec != std::errc())
        return -1;
    return slot;
}

// Whether the card's image gains a closed coil.
bool closesACoil(const std::vector<CoilStateBits>& before, const std::vector<CoilStateBits>& after,
                 std::int32_t moduleIndex) {
    const std::size_t m = static_cast<std::size_t>(moduleIndex);
    if (m >= after.size()) return false;
    const std::vector<std::uint32_t>& now = after[m].words;
    const std::vector<std::uint32_t>* was = m < before.size() ? &before[m].words : nullptr;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const std::uint32_t old = was && i < was->size() ? (*was)[i] : 0;
        if ((now[i] & ~old) != 0) return true;
    }
    return false;
}

} // namespace

void ImpSwitchScan::refuseClosingBesideUnknownScans(const std::vector<CoilStateBits>& before,
                                                    const std::vector<CoilStateBits>& after) const {
    // The common road: every card's scan is known stopped.
    if (!cardScans.anyMayScan()) return;
    const ImpSwitchState& model = *switchOf(core).switchState;
    // With fewer than two sources no path joins two, whatever a list closes: the source rule judges
    // every call safe. (The wires of a multi-wire source count one each here: more refusals, never
    // fewer.)
    std::size_t sources = 0;
    for (const auto& channel : model.topology->baseChannels)
        sources += channel.second->IsSource() ? 1 : 0;
    if (sources < 2) return;
    std::set<std::int32_t> unknown; // slots
    for (std::size_t k = 0; k < model.modules.size(); ++k)
        if (cardScans.mayScan(k) || cardScans.stopOwed(k)) unknown.insert(model.modules[k].slot);
    if (unknown.empty()) return;
    // A card wired to such a card by an external connection is refused as the card itself: a relay
    // closed on it joins what that card's list joins, through a chain of wires too.
    std::set<std::int32_t> refused = unknown;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& wire : model.topology->externalConnections) {
            const std::int32_t a = slotOfChannel(wire.first.first);
            const std::int32_t b = slotOfChannel(wire.first.second);
            if (refused.count(a) != refused.count(b)) {
                refused.insert(a);
                refused.insert(b);
                grew = true;
            }
        }
    }
    for (const ModuleEntry& module : model.modules) {
        if (!refused.count(module.slot) || !closesACoil(before, after, module.moduleIndex)) continue;
        raiseForCard(module.slot, kSwitchScanning, core->errorManager().formatMessage(kSwitchScanning));
    }
}
