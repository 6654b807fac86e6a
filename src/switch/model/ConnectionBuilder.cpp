#include "switch/model/ConnectionBuilder.h"

#include <algorithm>
#include <functional>

#include "switch/model/ChannelNames.h"

namespace {

// The base channels one card's references name. A card names few channels from many throws: a
// small table in one block answers the repeats without building the qualified name and searching
// the model's map, whose nodes lie scattered among the card's connections. A slot that two
// references share holds the later one; the other is resolved again when it comes back.
class ResolvedChannels {
public:
    ResolvedChannels(BaseChannelMap& channels, const std::string& q) : channels_(channels), q_(q) {}

    path::BaseChannel* get(const std::string& reference) {
        Slot& slot = slots_[std::hash<std::string>{}(reference) & (kSlots - 1)];
        if (!slot.channel || slot.reference != reference) {
            slot.channel = getOrCreateBaseChannel(channels_, resolveChannelName(q_, reference));
            slot.reference = reference;
        }
        return slot.channel;
    }

private:
    static constexpr std::size_t kSlots = 1024; // a power of two
    struct Slot {
        std::string reference;
        path::BaseChannel* channel = nullptr;
    };
    BaseChannelMap& channels_;
    const std::string& q_;
    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
};

// An open contact or an unnamed one joins nothing.
bool joinsChannel(const std::string& name) {
    return !name.empty() && name != "OC";
}

// The connection of one switching element, or null when it joins nothing.
std::unique_ptr<path::BaseConnection> makeConnection(ResolvedChannels& channels, const DcfRelay& relay,
                                                     const DcfConnection& element, const std::string& q,
                                                     std::int32_t moduleIndex, bool disableInUseCheck) {
    if (relay.throwsAreMutuallyExclusive && !joinsChannel(element.common)) return nullptr;
    // Counted rather than gathered: no list of its own per connection of a large card.
    const auto joining =
        static_cast<std::size_t>(std::count_if(element.throws.begin(), element.throws.end(),
                                               [](const DcfThrow& t) { return joinsChannel(t.channel); }));
    if (joining == 0) return nullptr;

    auto c = std::make_unique<path::BaseConnection>(static_cast<int>(joining));
    c->nonExclusive = !relay.throwsAreMutuallyExclusive;
    c->moduleIndex = moduleIndex;
    c->name = q + (relay.name.empty() ? "?" : relay.name);
    if (disableInUseCheck) c->transfer = relay.isTransfer;
    if (joinsChannel(element.common)) {
        path::BaseChannel* common = channels.get(element.common);
        common->AddConnection(c.get());
        c->common = common;
    }
    std::size_t j = 0;
    for (const DcfThrow& t : element.throws) {
        if (!joinsChannel(t.channel)) continue;
        path::BaseChannel* endpoint = channels.get(t.channel);
        endpoint->AddConnection(c.get());
        c->endpoints[j] = endpoint;
        c->coilBits[j] = t.bitOffset;
        c->activeHigh[j] = t.activeHigh;
        c->normallyClosed[j] = t.type == kThrowNormallyClosed;
        if (t.complementOffset >= 0) {
            if (c->complementBits.empty()) c->complementBits.assign(joining, -1);
            c->complementBits[j] = t.complementOffset;
        }
        ++j;
    }
    if (relay.latchingResetBitOffset >= 0) {
        c->latchResetBit = relay.latchingResetBitOffset;
        c->automaticReset = relay.automaticReset;
    }
    return c;
}

void applyChannelRecord(path::BaseChannel& channel, const DcfChannel& record,
                        const std::map<std::string, std::int32_t>& characteristicsIndex) {
    channel.neverIsInUse = record.neverIsInUse;
    channel.available = channel.savedAvailable = !record.isConfiguration;
    channel.scanAvailable = !record.isScanConfiguration;
    channel.SetSource(record.isSource);
    channel.savedSource = record.isSource;
    auto index = characteristicsIndex.find(record.channelDefinitionID);
    if (index != characteristicsIndex.end()) channel.characteristicsIndex = index->second;
}

} // namespace

path::BaseChannel* getOrCreateBaseChannel(BaseChannelMap& channels, const std::string& name) {
    auto& slot = channels[name];
    if (!slot) slot = std::make_unique<path::BaseChannel>(name);
    return slot.get();
}

void buildConnections(BaseChannelMap& channels, BaseConnectionList& connections,
                      const std::vector<DcfRelay>& relays, const std::vector<DcfChannel>& channelRecords,
                      const std::map<std::string, std::int32_t>& characteristicsIndex, const std::string& q,
                      std::int32_t moduleIndex, bool disableInUseCheck) {
    ResolvedChannels resolved(channels, q);
    for (const DcfRelay& relay : relays) {
        std::vector<path::BaseConnection*> ganged;
        for (const DcfConnection& element : relay.connections) {
            auto c = makeConnection(resolved, relay, element, q, moduleIndex, disableInUseCheck);
            if (!c) continue;
            ganged.push_back(c.get());
            connections.push_back(std::move(c));
        }
        for (std::size_t i = 0; i < ganged.size(); ++i) {
            if (ganged.size() > 1) ganged[i]->name.append("#").append(std::to_string(i));
            ganged[i]->partners = ganged;
        }
    }
    // Channels shared with other cards collect every card's connections, so all of them commit.
    for (auto& [name, channel] : channels)
        channel->CommitConnections(true);

    for (const DcfChannel& record : channelRecords) {
        auto found = channels.find(resolveChannelName(q, record.name));
        if (found != channels.end()) applyChannelRecord(*found->second, record, characteristicsIndex);
    }
}
