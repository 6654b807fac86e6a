#pragma once
// A multi-wire channel: up to eight member channels (H1, L1, ... H4, L4), null where a wire is
// missing. It answers the flag and owner questions from its members.
#include <array>
#include <cstdint>

#include "switch/routing/AbstractChannel.h"

namespace path {

class MetaChannel : public AbstractChannel {
public:
    static constexpr int memberCount = 8;

    MetaChannel() = default;
    explicit MetaChannel(const std::array<Channel*, memberCount>& slots, bool currentChannel = false)
        : members(slots), isCurrentChannel(currentChannel) {}

    void SetInUse(std::int32_t ownerId, bool inUse) override;
    // Largest member owner; INT32_MIN when no member exists.
    std::int32_t GetInUseOwner() const override;
    bool IsInUse() const override;
    bool IsInUseByOther(std::int32_t ownerId) const override;
    void SetAvailable(bool available) override;
    bool IsAvailable() const override;
    bool IsScanAvailable() const override;
    void SetSource(bool source) override;
    bool IsSource() const override;
    std::int32_t GetCharacteristicsIndex() const override;
    std::int32_t GetWireMode() const override;
    bool IsCurrentOnly() const override { return isCurrentChannel; }

    std::array<Channel*, memberCount> members{};
    bool isCurrentChannel = false;
};

// Compares the member slots of two multi-wire channels: -1 when a slot is filled in one and empty
// in the other, 0 when no slot differs, else 1 + the last slot whose members differ.
int compareDefinitionLists(Channel* const* first, int firstCount, Channel* const* second, int secondCount);

} // namespace path
