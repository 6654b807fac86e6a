#pragma once
// A bundle of member connections joining two multi-wire channels; each bundle position maps to one
// position per member.
#include <cstdint>
#include <vector>

#include "switch/routing/AbstractConnection.h"

namespace path {

class MetaConnection : public AbstractConnection {
public:
    MetaConnection() : AbstractConnection(1) {}

    // The module shared by every member; -1 when none, when one is negative or when they differ.
    std::int32_t GetModuleIndex() const override;
    int MatchPartnerPosition(const AbstractConnection*, int) const override { return -1; }
    bool NeedsPositionCheck() const override { return false; }
    void SetInUse(std::int32_t ownerId, bool inUse) override;
    // Largest member owner; INT32_MIN when there is no member.
    std::int32_t GetInUseOwner() const override;
    bool IsInUse() const override;
    bool IsInUseByOther(std::int32_t ownerId) const override;
    // Position -1 uses defaultPositionMap; positions beyond positionMaps write nothing.
    void WriteCoils(CoilStateBits* image, int a, int b, bool value) const override;
    // Closed when every member is closed at its position of the map.
    bool IsClosedIn(const CoilStateBits* image, int position) const override;
    // Members may lie on other cards than the bundle's image: the caller must always look itself.
    void AddClosingCoils(int position, ClosingCoils& out) const override;

    int positionCount() const { return static_cast<int>(positionMaps.size()); }

    std::vector<Connection*> members; // null where a wire has no member
    std::vector<std::int32_t> defaultPositionMap;
    std::vector<std::vector<std::int32_t>> positionMaps;

private:
    // Position -1 is the default map; the caller keeps position below positionCount().
    const std::vector<std::int32_t>& mapOf(int position) const;
};

} // namespace path
