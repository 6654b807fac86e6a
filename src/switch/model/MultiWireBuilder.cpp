/*
 * Builds multi-wire channels out of single channels and joins them wherever existing connections
 * link their wires. Each record is resolved to member slots, then compared with every multi-wire
 * channel already in the map; a pair whose differing wires can all be joined gets one meta
 * connection, known to both channels. Connections are committed only after the last record,
 * because a later channel can still add one to an earlier channel.
 */
#include "switch/model/MultiWireBuilder.h"

#include <algorithm>
#include <array>

#include "switch/model/ChannelNames.h"

namespace {

using Slots = std::array<path::Channel*, path::MetaChannel::memberCount>;

// The member channels of a record, or false when a member names no channel of the routing model.
bool memberSlots(const DcfMultiWireChannel& record, const BaseChannelMap& baseChannels, const std::string& q,
                 Slots& slots) {
    // A wire the record does not name stays null. If two members name the same wire, the later one
    // takes the slot.
    slots.fill(nullptr);
    for (const DcfMultiWireMember& member : record.members) {
        auto found = baseChannels.find(resolveChannelName(q, member.name));
        if (found == baseChannels.end()) return false;
        slots[static_cast<std::size_t>(member.wireType)] = found->second.get();
    }
    return true;
}

const path::AbstractChannel* asAbstract(const path::Channel* channel) {
    return dynamic_cast<const path::AbstractChannel*>(channel);
}

std::string metaConnectionName(const std::vector<path::AbstractConnection*>& members) {
    std::string name;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i) name += "/";
        // A null member is a wire that both channels share, so it needs no connection; the name
        // shows it as "-", as in "K1/-/K2".
        name += members[i] ? members[i]->name : "-";
    }
    return name;
}

// The meta connection from a (new) to b (already known), or null when the members cannot be joined
// wire by wire.
std::unique_ptr<path::MetaConnection> makeMetaConnection(path::MetaChannel& a, path::MetaChannel& b) {
    const int d = path::compareDefinitionLists(a.members.data(), path::MetaChannel::memberCount,
                                               b.members.data(), path::MetaChannel::memberCount);
    // A result below 1 means the pair is not joined; otherwise it limits how many leading wires
    // are examined, at most memberCount.
    if (d < 1) return nullptr;
    const auto e = static_cast<std::size_t>(std::min(d, path::MetaChannel::memberCount));
    std::vector<path::AbstractConnection*> members(e, nullptr);
    std::vector<std::int32_t> positions(e, 0);
    auto differs = [&](std::size_t k) { return a.members[k] != b.members[k]; };

    for (std::size_t g = 0; g < e; ++g) {
        // Skips wires that are the same channel on both sides, and those a ganged partner of an
        // earlier wire's connection has already filled.
        if (!differs(g) || members[g]) continue;
        const path::AbstractChannel* from = asAbstract(a.members[g]);
        // An empty slot opposite a used one gives null here, and the pair is given up.
        if (!from) return nullptr;
        for (path::AbstractConnection* c : from->GetConnections()) {
            const int p = joiningPosition(*c, a.members[g], b.members[g]);
            if (p < 0) continue;
            members[g] = c;
            positions[g] = p;
            // Its ganged partners carry the other wires.
            for (std::size_t k = 0; k < e; ++k) {
                // Example with two differing wires: c joins wire 0 at position 1 and its partner u
                // joins wire 1 at position 1. Both positions become 1, and the outer loop finds
                // wire 1 already filled.
                if (!differs(k)) continue;
                for (path::BaseConnection* u : c->partners) {
                    if (u == c) continue;
                    const int pk = joiningPosition(*u, a.members[k], b.members[k]);
                    if (pk < 0) continue;
                    members[k] = u;
                    positions[k] = pk;
                }
            }
            // The first connection that joins this wire is taken; later candidates are not tried.
            break;
        }
        // One differing wire without a connection rejects the whole pair, so no partly joined meta
        // connection is made.
        if (!members[g]) return nullptr;
    }

    auto meta = std::make_unique<path::MetaConnection>();
    meta->common = &a;
    meta->endpoints[0] = &b;
    meta->members.assign(members.begin(), members.end());
    meta->defaultPositionMap.assign(e, -1);
    // The single position map holds, for each wire, the position its member must take to reach b;
    // shared wires keep 0 there and have a null member.
    meta->positionMaps = {positions};
    meta->name = metaConnectionName(members);
    return meta;
}

} // namespace

// Works in both directions: whichever channel is the connection's common, the result is the
// endpoint index of the other. It is -1 when neither is the common.
int joiningPosition(const path::AbstractConnection& c, const path::Channel* x, const path::Channel* y) {
    const path::AbstractChannel* ax = asAbstract(x);
    const path::AbstractChannel* ay = asAbstract(y);
    if (c.IsCommon(ax)) return c.EndpointIndexOf(ay);
    if (c.IsCommon(ay)) return c.EndpointIndexOf(ax);
    return -1;
}

void buildMultiWireChannels(MetaChannelMap& multiWireChannels, const BaseChannelMap& baseChannels,
                            MetaConnectionList& metaConnections,
                            const std::vector<DcfMultiWireChannel>& records, const std::string& q) {
    for (const DcfMultiWireChannel& record : records) {
        const std::string name = resolveChannelName(q, record.name);
        if (multiWireChannels.count(name)) continue; // the first definition of a name wins
        Slots slots;
        // A record with an unresolved member is dropped whole and its name stays free for a later
        // record.
        if (!memberSlots(record, baseChannels, q, slots)) continue;
        auto channel = std::make_unique<path::MetaChannel>(slots, record.isCurrentChannel);
        // The new channel enters the map only after this loop, so it is not paired with itself and
        // each pair is tried once: with A, B and C in turn, B meets A, then C meets A and B.
        for (auto& [otherName, other] : multiWireChannels) {
            auto meta = makeMetaConnection(*channel, *other);
            if (!meta) continue;
            channel->AddConnection(meta.get());
            other->AddConnection(meta.get());
            // The channels hold plain pointers while this list owns the object; moving the
            // unique_ptr leaves its address unchanged, so those pointers stay valid.
            metaConnections.push_back(std::move(meta));
        }
        channel->name = name;
        multiWireChannels.emplace(name, std::move(channel));
    }
    for (auto& [name, channel] : multiWireChannels)
        channel->CommitConnections(true);
}
