#pragma once
// One signal point of a card.
#include <cstdint>

#include "switch/routing/AbstractChannel.h"

namespace path {

class BaseChannel : public AbstractChannel {
public:
    using AbstractChannel::AbstractChannel;

    void ResetState() override;

    void SetInUse(std::int32_t ownerId, bool inUse) override { inUseOwner = inUse ? ownerId : 0; }
    std::int32_t GetInUseOwner() const override { return inUseOwner; }
    bool IsInUse() const override { return inUseOwner != 0 && !neverIsInUse; }
    bool IsInUseByOther(std::int32_t ownerId) const override;
    void SetAvailable(bool value) override { available = value; }
    bool IsAvailable() const override { return available; }
    bool IsScanAvailable() const override { return scanAvailable; }
    // A change of the flag moves the source flags' epoch on.
    void SetSource(bool value) override;
    bool IsSource() const override { return source; }
    std::int32_t GetCharacteristicsIndex() const override { return characteristicsIndex; }
    std::int32_t GetWireMode() const override { return 1; }
    bool IsCurrentOnly() const override { return false; }
    BaseChannel* AsBaseChannel() override { return this; }

    std::int32_t inUseOwner = 0; // 0 free, else the owner id of the explicit path using it
    bool neverIsInUse = false;
    bool available = false;
    bool savedAvailable = false;
    bool scanAvailable = false;
    bool savedSource = false;
    std::int32_t characteristicsIndex = -1;

private:
    bool source = false;
};

// The single channel c is, null for a multi-wire channel or none.
inline BaseChannel* asBaseChannel(Channel* c) {
    return c ? c->AsBaseChannel() : nullptr;
}

// Moves on whenever a source flag of any channel changes, so that a routing model knows when to
// read its channels' flags again.
std::uint64_t sourceFlagEpoch();

} // namespace path
