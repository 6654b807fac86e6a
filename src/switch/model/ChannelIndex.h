#pragma once
// The routing model's channels by the names users give, for the look-ups every path call makes:
// hashed, and for the single card also by the name without its qualifier, so that a short name is
// found without building the qualified one. Kept beside the model and made again on the first
// look-up after the model changed; like every part of the model it is used under the session lock.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "switch/routing/SwitchTopology.h"

class ChannelIndex {
public:
    // The channel that name (without surrounding blanks, not empty) denotes on topology, where a
    // name without "!" stands for prefix + name; a multi-wire channel hides a channel of the same
    // name. Null when none.
    path::AbstractChannel* find(const SwitchTopology& topology, const std::string& prefix,
                                std::string_view name);
    // The model is about to be built: the next look-up makes the index again.
    void invalidate() { valid_ = false; }

private:
    // Channel names are short: a byte-wise hash costs less than the general one.
    struct NameHash {
        std::size_t operator()(std::string_view name) const noexcept {
            std::uint64_t hash = 14695981039346656037ull;
            for (const char c : name)
                hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
            return static_cast<std::size_t>(hash);
        }
    };
    // Keys view the names held by the topology's own maps, which outlive the index's use of them.
    using Names = std::unordered_map<std::string_view, path::AbstractChannel*, NameHash>;

    bool current(const SwitchTopology& topology, const std::string& prefix) const;
    void rebuild(const SwitchTopology& topology, const std::string& prefix);

    Names qualified_; // every channel by its model name
    Names local_;     // the channels whose name starts with the prefix, by the rest of it
    const SwitchTopology* topology_ = nullptr;
    std::size_t metaCount_ = 0;
    std::size_t baseCount_ = 0;
    std::string prefix_;
    bool valid_ = false;
};
