#include "switch/model/RelayTableBuilder.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Enters one coil into the mask images; openValue is its value with everything open, when known.
void markCoil(CardRelayTables& t, std::int32_t coil, bool openHigh, bool readBackAvailable,
              bool readBackInverted, std::optional<bool> openValue) {
    const auto bit = static_cast<std::uint32_t>(coil);
    if (openHigh) t.openHigh.SetBit(bit, true);
    if (readBackAvailable) {
        t.readbackAvailable.SetBit(bit, true);
        t.readbackInverted.SetBit(bit, readBackInverted);
    }
    if (openValue) t.open.SetBit(bit, *openValue);
}

// Running coil of one relay: the first coil seen, and whether another one followed.
struct RelayCoil {
    std::int32_t coil = -1;
    bool multi = false;

    void add(std::int32_t c) {
        if (coil < 0)
            coil = c;
        else if (c != coil)
            multi = true;
    }
};

// The mask of the setting with the smallest attenuation (the first one on ties).
std::optional<std::int32_t> lowestMask(const DcfAttenuatorDefinition& definition) {
    auto lowest = std::min_element(definition.settings.begin(), definition.settings.end(),
                                   [](const DcfDbSetting& a, const DcfDbSetting& b) { return a.db < b.db; });
    if (lowest == definition.settings.end()) return std::nullopt;
    return lowest->mask;
}

} // namespace

void buildRelayTables(CardRelayTables t, const std::vector<DcfRelay>& relays,
                      const std::vector<DcfParallelIO>& parallelIOs,
                      const std::vector<DcfAttenuator>& attenuators,
                      const std::map<std::string, DcfAttenuatorDefinition>& attenuatorDefinitions,
                      std::vector<std::string>& relayNames, const std::string& q) {
    std::int32_t maxCoil = -1;
    std::vector<std::int32_t> listedCoils;
    for (const DcfRelay& relay : relays) {
        const bool internal = relay.relayClass == "internal";
        RelayCoil coil;
        RelayCoil complement;
        for (const DcfConnection& connection : relay.connections) {
            for (const DcfThrow& th : connection.throws) {
                // The coil's value while the throw is open.
                const bool x = th.activeHigh != (th.type == kThrowNormallyOpen);
                if (th.bitOffset >= 0) {
                    maxCoil = std::max(maxCoil, th.bitOffset);
                    coil.add(th.bitOffset);
                    if (!internal) markCoil(t, th.bitOffset, x, th.readBackAvailable, th.readBackInverted, x);
                }
                if (th.complementOffset >= 0) {
                    maxCoil = std::max(maxCoil, th.complementOffset);
                    complement.add(th.complementOffset);
                    if (!internal)
                        markCoil(t, th.complementOffset, !x, th.readBackAvailable, th.readBackInverted, !x);
                }
                if (relay.relayClass.empty()) listedCoils.push_back(th.bitOffset);
            }
        }
        if (relay.latchingResetBitOffset >= 0) {
            if (!internal) {
                const auto bit = static_cast<std::uint32_t>(relay.latchingResetBitOffset);
                t.open.SetBit(bit, true);
                t.latchingReset.SetBit(bit, true);
            }
        } else if (!coil.multi && !complement.multi && !relay.name.empty()) {
            if (coil.coil >= 0) t.relayCoils.emplace(relay.name, coil.coil);
            if (complement.coil >= 0) t.relayComplementCoils.emplace(relay.name, complement.coil);
        }
    }

    // A coil is listed under the relay whose name sorts first among those it closes: the map walks
    // names in order and a stable sort by coil keeps that order. Each coil then has one name, so a
    // coil listed twice is a name listed twice. Plain arrays, so that a large card is not slowed
    // down by a node and a name copy per relay.
    std::vector<std::pair<std::int32_t, const std::string*>> relayOfCoil;
    relayOfCoil.reserve(t.relayCoils.size());
    for (const auto& [name, c] : t.relayCoils)
        relayOfCoil.emplace_back(c, &name);
    std::stable_sort(relayOfCoil.begin(), relayOfCoil.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    relayOfCoil.erase(std::unique(relayOfCoil.begin(), relayOfCoil.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      relayOfCoil.end());
    std::vector<bool> listed(relayOfCoil.size(), false);
    for (std::int32_t c : listedCoils) {
        auto found =
            std::lower_bound(relayOfCoil.begin(), relayOfCoil.end(), c,
                             [](const auto& entry, std::int32_t coil) { return entry.first < coil; });
        if (found == relayOfCoil.end() || found->first != c) continue;
        const auto index = static_cast<std::size_t>(found - relayOfCoil.begin());
        if (listed[index]) continue;
        listed[index] = true;
        relayNames.push_back(q + *found->second);
    }

    for (const DcfParallelIO& port : parallelIOs)
        for (std::int32_t p : port.bitOffsets)
            if (p >= 0)
                markCoil(t, p, port.invertOutput, port.readBackAvailable, port.readBackInverted,
                         port.invertOutput);

    for (const DcfAttenuator& attenuator : attenuators) {
        auto definition = attenuatorDefinitions.find(attenuator.attenuatorDefinitionID);
        if (definition == attenuatorDefinitions.end()) continue;
        const std::optional<std::int32_t> lowest = lowestMask(definition->second);
        for (std::size_t i = 0; i < attenuator.physicalBits.size(); ++i) {
            const std::int32_t p = attenuator.physicalBits[i];
            if (p < 0) continue;
            std::optional<bool> openValue;
            if (lowest) openValue = i < 32 && ((static_cast<std::uint32_t>(*lowest) >> i) & 1u);
            markCoil(t, p, attenuator.invertOutput, attenuator.readBackAvailable, attenuator.readBackInverted,
                     openValue);
        }
    }

    // The open image covers every relay coil of the card, also those that rest at 0.
    if (maxCoil >= 0 && t.open.words.size() * 32 < static_cast<std::size_t>(maxCoil) + 1)
        t.open.SetBit(static_cast<std::uint32_t>(maxCoil), false);
}
