/*
 * Builds one card's share of the model by passing its definition records through the table,
 * connection and relay builders in turn. The order matters: later steps take what earlier ones
 * produced. The card's module index n selects its entry in the per-card coil images.
 */
#include "switch/model/CardModelBuilder.h"

#include "switch/model/ConnectionBuilder.h"
#include "switch/model/ModelTableBuilder.h"
#include "switch/model/MultiWireBuilder.h"
#include "switch/model/RelayTableBuilder.h"

namespace {

// Grows the vector on demand, so cards may arrive in any order: index 2 on an empty vector creates
// three maps. Growth can move the elements, so do not hold a reference from an earlier call on the
// same vector.
template <class Map> Map& mapAt(std::vector<Map>& maps, std::int32_t moduleIndex) {
    if (maps.size() <= static_cast<std::size_t>(moduleIndex))
        maps.resize(static_cast<std::size_t>(moduleIndex) + 1);
    return maps[static_cast<std::size_t>(moduleIndex)];
}

} // namespace

void buildCardModel(ModelTargets t, const DcfCard& card, std::int32_t n, const std::string& q,
                    bool disableInUseCheck) {
    const DcfModule& m = card.module;
    const DcfDefinitions& d = card.definitions;
    appendParallelIOTable(m.parallelIOs, n, t.parallelIOs, t.verifyOutput);
    appendAttenuatorTable(m.attenuators, d.attenuatorDefinitions, n, t.attenuators);
    // The result feeds buildConnections, so the characteristics table has to be extended first.
    const auto characteristics = appendChannelDefinitionTable(d.channelDefinitions, t.channelDefinitions);
    buildConnections(t.baseChannels, t.baseConnections, m.relays, m.channels, characteristics, q, n,
                     disableInUseCheck);
    // Takes baseChannels, so it must follow buildConnections.
    buildMultiWireChannels(t.metaChannels, t.baseChannels, t.metaConnections, m.multiWireChannels, q);

    RelayStateImages& images = t.images;
    CardRelayTables tables{mapAt(images.relayCoils, n),
                           mapAt(images.relayComplementCoils, n),
                           coilStateAt(images.open, n),
                           coilStateAt(images.latchingReset, n),
                           coilStateAt(images.openHigh, n),
                           coilStateAt(images.readbackAvailable, n),
                           coilStateAt(images.readbackInverted, n)};
    buildRelayTables(tables, m.relays, m.parallelIOs, m.attenuators, d.attenuatorDefinitions,
                     images.relayNames, q);
    // The returned reference is unused; the call matters only for its effect on images.commanded.
    coilStateAt(images.commanded, n);
}
