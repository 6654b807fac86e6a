#pragma once
// A relay-backed switching element: per position the coil that drives it, its polarity, whether
// it rests closed, and an optional complement coil; optionally a latching-reset winding.
#include <cstdint>
#include <vector>

#include "switch/routing/AbstractConnection.h"

namespace path {

class BaseConnection : public AbstractConnection {
public:
    // Every position starts without coil (-1), active-low and normally open.
    explicit BaseConnection(int endpointCount);

    void ResetState() override;
    std::int32_t GetModuleIndex() const override { return moduleIndex; }
    int MatchPartnerPosition(const AbstractConnection* partner, int k) const override;
    bool NeedsPositionCheck() const override;
    // Making blocks every counting ganged partner with -ownerId; releasing the last held member of
    // the group frees the partners that this path blocked.
    void SetInUse(std::int32_t ownerId, bool inUse) override;
    std::int32_t GetInUseOwner() const override { return inUseOwner; }
    bool IsInUse() const override { return inUseOwner != 0 && !neverIsInUse; }
    bool IsInUseByOther(std::int32_t ownerId) const override;
    void WriteCoils(CoilStateBits* image, int a, int b, bool value) const override;
    // An element without coils (an external connection) is always closed.
    bool IsClosedIn(const CoilStateBits* image, int position) const override;
    void AddClosingCoils(int position, ClosingCoils& out) const override;

    // Empty coilBits: no coils at all (an external connection). Empty complementBits: none.
    std::vector<std::int32_t> coilBits;
    std::vector<std::int32_t> complementBits;
    std::vector<bool> activeHigh;     // the coil value that closes the position
    std::vector<bool> normallyClosed; // the position is closed while the element rests
    std::int32_t latchResetBit = -1;
    bool automaticReset = false; // write the latching-reset coil only on release
    std::int32_t moduleIndex = 0;
    std::int32_t inUseOwner = 0; // 0 free, +id held by path id, -id blocked through a partner of path id
    bool neverIsInUse = false;
    bool transfer = false; // partner rules apply only to partners of the same name

private:
    bool countsAsPartner(const BaseConnection& partner) const;
    // Whether position i is closed after a write at positions a and b; rest: released as the
    // element rests, the route's own positions included.
    bool positionClosed(int i, int a, int b, bool value, bool rest) const;
    // The value a release at a and b with the route's own positions open leaves on a coil.
    bool releasedValue(std::int32_t bit, int a, int b) const;
    // Whether positions i and j drive one coil (either through its coil or its complement).
    bool sharesCoil(int i, int j) const;
    // Whether opening the route's own positions on release would close a normally-open position
    // on their coils, as opening the normally-closed throw of a changeover does.
    bool releaseClosesAnotherThrow(int a, int b) const;
};

} // namespace path
