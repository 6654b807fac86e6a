#pragma once
// The behaviour in which a single channel and a multi-wire channel differ: in-use owners and the
// configuration flags. A multi-wire channel answers from its members.
#include <cstdint>

namespace path {

class BaseChannel;

class Channel {
public:
    virtual ~Channel() = default;

    // Back to the configured connection list and flags; owners return to free.
    virtual void ResetState() = 0;

    virtual void SetInUse(std::int32_t ownerId, bool inUse) = 0;
    virtual std::int32_t GetInUseOwner() const = 0;
    virtual bool IsInUse() const = 0;
    // In use by a path other than ownerId; a channel blocked by -ownerId counts as that path's own.
    virtual bool IsInUseByOther(std::int32_t ownerId) const = 0;

    // Available: may be an end of an explicit path; false for a configuration channel.
    virtual void SetAvailable(bool available) = 0;
    virtual bool IsAvailable() const = 0;
    virtual bool IsScanAvailable() const = 0;
    virtual void SetSource(bool source) = 0;
    virtual bool IsSource() const = 0;
    virtual std::int32_t GetCharacteristicsIndex() const = 0;
    virtual std::int32_t GetWireMode() const = 0;
    virtual bool IsCurrentOnly() const = 0;
    // The single channel this is, null for a multi-wire channel: cheaper than a cast on the walks
    // that look at every joined channel.
    virtual BaseChannel* AsBaseChannel() { return nullptr; }
};

} // namespace path
