#pragma once
// The behaviour in which relay-backed, bundle and external connections differ: owners, coils and
// the positions that ganged partners allow.
#include <cstdint>

class CoilStateBits;
struct ClosingCoils;

namespace path {

class AbstractConnection;

class Connection {
public:
    virtual ~Connection() = default;

    // Clears the search state; a relay-backed connection also returns to free.
    virtual void ResetState() = 0;
    // Index of the card's coil image, -1 when there is no single card.
    virtual std::int32_t GetModuleIndex() const = 0;
    // The own position that agrees with partner's position k by coil and polarity, -1 when none.
    virtual int MatchPartnerPosition(const AbstractConnection* partner, int k) const = 0;
    // Whether a ganged partner on the route can restrict the positions this connection may take.
    virtual bool NeedsPositionCheck() const = 0;

    virtual void SetInUse(std::int32_t ownerId, bool inUse) = 0;
    virtual std::int32_t GetInUseOwner() const = 0;
    virtual bool IsInUse() const = 0;
    virtual bool IsInUseByOther(std::int32_t ownerId) const = 0;

    // Writes the coils that make (value true) or release the connection at positions a and b
    // (-1 for none) into image; a null image writes nothing.
    virtual void WriteCoils(CoilStateBits* image, int a, int b, bool value) const = 0;
    void WriteCoilsAt(CoilStateBits* image, int position, bool value) const {
        WriteCoils(image, position, -1, value);
    }
    // Whether position is closed in image, read as WriteCoils writes it; a null image reads as
    // coils at 0.
    virtual bool IsClosedIn(const CoilStateBits* image, int position) const = 0;
    // Adds to out the coil values under which IsClosedIn answers true for position.
    virtual void AddClosingCoils(int position, ClosingCoils& out) const = 0;
};

} // namespace path
