#pragma once
// The routing model's channels by the names users give, for the look-ups every path call makes:
// hashed, and for the single card also by the name without its qualifier, so that a short name is
// found without building the qualified one. Kept beside the model and made again on the first
// look-up after the model changed; like every part of the model it is used under the session lock.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/utils/NameTable.h"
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
        std::uint32_t hash = Text::kHashStart;
        bool qualified = prefix.empty();
        for (const char c : name) {
            qualified |= c == '!';
            hash = Text::step(hash, c);
        }
        return (qualified ? qualified_ : local_).find(name, hash);
    }
    // The model is about to be built: the next look-up makes the index again.
    void invalidate() { valid_ = false; }

private:
    using Names = utils::NameTable<path::AbstractChannel*>;
    using Text = utils::ExactText;

    bool current(const SwitchTopology& topology, const std::string& prefix) const {
        // The counts catch channels added or cleared without a new build being announced.
        return valid_ && topology_ == &topology && metaCount_ == topology.metaChannels.size() &&
               baseCount_ == topology.baseChannels.size() && Text::same(prefix_, prefix);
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
