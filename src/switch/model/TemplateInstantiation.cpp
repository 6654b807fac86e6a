/*
 * Turns the relay identifiers of a template card into relays and channels, board by board. An
 * identifier leads through the remap table to a definition, whose relays are copied, named after
 * their position and shifted onto that position's coils. Two passes run over a board: the first
 * finds out which names need a running number, the second makes the copies and advances those
 * numbers. Results are appended, so entries already in the output vectors stay.
 */
#include "switch/model/TemplateInstantiation.h"

#include <boost/algorithm/string/predicate.hpp>

#include "switch/model/CardFamilies.h"

namespace {

constexpr int kPositionsPerBoard = 16;
constexpr int kCoilsPerPosition = 8;
constexpr int kUsablePositions = 12;

enum class BaseRule { Standard, Reversed, Packed };

BaseRule baseRule(bool objectProtocol, const std::string& model) {
    if (!objectProtocol) return BaseRule::Standard;
    if (boost::algorithm::starts_with(model, kReversedPositionsModel)) return BaseRule::Reversed;
    if (boost::algorithm::starts_with(model, kPackedPositionsModel)) return BaseRule::Packed;
    return BaseRule::Standard;
}

// First coil of position i of board b with m positions; negative when the position has no coils.
long long positionBase(BaseRule rule, long long b, long long i, long long m) {
    switch (rule) {
    case BaseRule::Reversed:
        // Counts down from the board's end: with m = 12, position 0 starts at coil 88 and position
        // 11 at coil 0. With m = 16, positions 0 to 3 lie too far from the end and give -1.
        return m - i <= kUsablePositions ? (b * kPositionsPerBoard + (m - i) - 1) * kCoilsPerPosition : -1;
    case BaseRule::Packed:
        // Neighbouring positions lie one coil apart here, not eight: m = 3 on board 0 gives the
        // bases 16, 17 and 18. With m above 12, position 0 gives -1 and is skipped.
        return m <= kUsablePositions ? (b * kPositionsPerBoard + m - 1) * kCoilsPerPosition + i : i - 1;
    case BaseRule::Standard:
        break;
    }
    return i < kUsablePositions ? (b * kPositionsPerBoard + i) * kCoilsPerPosition : -1;
}

const DcfRelayDefinition* definitionOf(std::int32_t id, const std::map<std::int32_t, std::string>& remaps,
                                       const std::map<std::string, DcfRelayDefinition>& definitions) {
    auto remap = remaps.find(id);
    if (remap == remaps.end()) return nullptr;
    auto definition = definitions.find(remap->second);
    return definition == definitions.end() ? nullptr : &definition->second;
}

std::int32_t remappedPosition(std::int32_t i, const std::map<std::int32_t, std::int32_t>& portRemaps) {
    auto remap = portRemaps.find(i);
    return remap == portRemaps.end() ? i : remap->second;
}

// A negative coil means none and has to stay negative; adding a base of 8 would turn -1 into coil
// 7, which belongs to another position.
void addBase(std::int32_t& coil, long long base) {
    if (coil >= 0) coil = static_cast<std::int32_t>(coil + base);
}

// The copy of a definition relay under its final name: channel names local to it, coils moved to
// the position.
DcfRelay placeRelay(const DcfRelay& definitionRelay, const std::string& name, long long base,
                    const std::vector<DcfChannel>& definitionChannels, std::vector<DcfChannel>& channels) {
    DcfRelay relay = definitionRelay;
    relay.name = name;
    auto rename = [&](std::string& channel) {
        const std::string local = name + "_" + channel;
        // The copy has to come before the assignment: channel still holds the definition's name
        // here, and the lookup needs it.
        copyChannelRenamed(channel, local, definitionChannels, channels);
        channel = local;
    };
    for (DcfConnection& connection : relay.connections) {
        rename(connection.common);
        for (DcfThrow& t : connection.throws) {
            rename(t.channel);
            addBase(t.bitOffset, base);
            addBase(t.complementOffset, base);
        }
    }
    addBase(relay.latchingResetBitOffset, base);
    return relay;
}

} // namespace

// definitionChannels and channels must be different vectors, because push_back could invalidate
// the loop that is reading.
void copyChannelRenamed(const std::string& definitionName, const std::string& newName,
                        const std::vector<DcfChannel>& definitionChannels,
                        std::vector<DcfChannel>& channels) {
    for (const DcfChannel& channel : definitionChannels) {
        if (channel.name != definitionName) continue;
        DcfChannel copy = channel;
        copy.name = newName;
        channels.push_back(std::move(copy));
    }
}

void instantiateTemplate(std::vector<DcfRelay>& relays, std::vector<DcfChannel>& channels,
                         const RelayIdBoards& relayIds, const std::map<std::int32_t, std::string>& remaps,
                         const std::map<std::string, DcfRelayDefinition>& relayDefinitions,
                         const std::map<std::int32_t, std::int32_t>& portRemaps, bool objectProtocol,
                         const std::string& model) {
    const BaseRule rule = baseRule(objectProtocol, model);
    const bool severalBoards = relayIds.size() > 1;
    for (std::size_t b = 0; b < relayIds.size(); ++b) {
        const std::vector<std::int32_t>& ids = relayIds[b];
        const auto m = static_cast<std::int32_t>(ids.size());
        auto inRange = [m](std::int32_t pos) { return pos >= 0 && pos < m; };

        // Positions that several relays share number them from 1; a position one single-relay
        // definition fills ends at -1 and keeps the plain name.
        std::vector<std::int32_t> counters(ids.size(), -2);
        // From -2, one single-relay definition raises a position to -1 and a second one to 0; a
        // definition with several relays sets 0 at once. From 0 on the need for numbers is
        // settled.
        for (std::int32_t i = 0; i < m; ++i) {
            const DcfRelayDefinition* definition = definitionOf(ids[i], remaps, relayDefinitions);
            const std::int32_t pos = remappedPosition(i, portRemaps);
            if (!definition || !inRange(pos) || counters[pos] >= 0) continue;
            counters[pos] = definition->relays.size() <= 1 ? counters[pos] + 1 : 0;
        }

        for (std::int32_t i = 0; i < m; ++i) {
            const DcfRelayDefinition* definition = definitionOf(ids[i], remaps, relayDefinitions);
            if (!definition) continue;
            // The base comes from i but the name from pos: a port remap changes what a relay is
            // called, not which coils it uses.
            const long long base = positionBase(rule, static_cast<long long>(b), i, m);
            if (base < 0) continue;
            const std::int32_t pos = remappedPosition(i, portRemaps);
            const std::string name = "SW" + (severalBoards ? std::to_string(b + 1) + "_" : std::string()) +
                                     std::to_string(pos + 1LL);
            std::int32_t k = inRange(pos) ? counters[pos] : -1;
            for (const DcfRelay& definitionRelay : definition->relays) {
                std::string relayName = name;
                if (k >= 0) relayName += "_" + std::to_string(++k);
                relays.push_back(
                    placeRelay(definitionRelay, relayName, base, definition->channels, channels));
            }
            // Stored back so that the next identifier remapped to this position goes on counting:
            // on a single board, two single-relay definitions at position 4 become SW5_1 and
            // SW5_2.
            if (inRange(pos)) counters[pos] = k;
        }
    }
}
