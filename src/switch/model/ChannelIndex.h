#pragma once
// The routing model's channels by the names users give, for the look-ups every path call makes:
// hashed, and for the single card also by the name without its qualifier, so that a short name is
// found without building the qualified one. Kept beside the model and made again on the first
// look-up after the model changed; like every part of the model it is used under the session lock.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "switch/routing/SwitchTopology.h"

class ChannelIndex {
public:
    // The channel that name (without surrounding blanks, not empty) denotes on topology, where a
    // name without "!" stands for prefix + name; a multi-wire channel hides a channel of the same
    // name. Null when none.
    path::AbstractChannel* find(const SwitchTopology& topology, const std::string& prefix,
                                std::string_view name) {
        if (!current(topology, prefix)) rebuild(topology, prefix);
        // One walk over the name gives both its hash and whether it carries a qualifier.
        std::uint32_t hash = kHashStart;
        bool qualified = prefix.empty();
        for (const char c : name) {
            qualified |= c == '!';
            hash = hashStep(hash, c);
        }
        return (qualified ? qualified_ : local_).find(name, hash);
    }
    // The model is about to be built: the next look-up makes the index again.
    void invalidate() { valid_ = false; }

private:
    // Names are a few bytes long: comparing them in place beats a call of the library's comparison.
    static bool sameText(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    // Channel names are short: a byte-wise hash costs less than the general one.
    static constexpr std::uint32_t kHashStart = 2166136261u;
    static std::uint32_t hashStep(std::uint32_t hash, char c) {
        return (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    static std::uint32_t hashOf(std::string_view name) {
        std::uint32_t hash = kHashStart;
        for (const char c : name)
            hash = hashStep(hash, c);
        return hash;
    }

    // An open-addressing table sized to a power of two: a look-up is a short hash, a mask and
    // mostly one comparison, with nothing allocated. Names view the keys of the topology's own
    // maps, which stay put as long as the index is current.
    class Names {
    public:
        void reset(std::size_t count);
        // The first entry of a name stays.
        void insert(std::string_view name, path::AbstractChannel* channel);
        // hash: hashOf(name).
        path::AbstractChannel* find(std::string_view name, std::uint32_t hash) const {
            for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
                const Slot& slot = slots_[i];
                if (!slot.used) return nullptr;
                if (slot.hash == hash && sameText(slot.name, name)) return slot.channel;
            }
        }
        template <class Visit> void forEach(Visit&& visit) const {
            for (const Slot& slot : slots_)
                if (slot.used) visit(slot.name, slot.channel);
        }

    private:
        struct Slot {
            std::string_view name;
            path::AbstractChannel* channel = nullptr;
            std::uint32_t hash = 0;
            bool used = false;
        };
        std::vector<Slot> slots_;
        std::size_t mask_ = 0;
    };

    bool current(const SwitchTopology& topology, const std::string& prefix) const {
        // The counts catch channels added or cleared without a new build being announced.
        return valid_ && topology_ == &topology && metaCount_ == topology.metaChannels.size() &&
               baseCount_ == topology.baseChannels.size() && sameText(prefix_, prefix);
    }
    void rebuild(const SwitchTopology& topology, const std::string& prefix);

    Names qualified_; // every channel by its model name
    Names local_;     // the channels whose name starts with the prefix, by the rest of it
    const SwitchTopology* topology_ = nullptr;
    std::size_t metaCount_ = 0;
    std::size_t baseCount_ = 0;
    std::string prefix_;
    bool valid_ = false;
};
