#include "switch/routing/BaseConnection.h"

#include <cstddef>

#include "switch/routing/CoilStateBits.h"
#include "switch/routing/OwnerIds.h"

namespace path {

BaseConnection::BaseConnection(int endpointCount)
    : AbstractConnection(endpointCount), coilBits(endpoints.size(), -1), activeHigh(endpoints.size(), false),
      normallyClosed(endpoints.size(), false) {}

void BaseConnection::ResetState() {
    AbstractConnection::ResetState();
    inUseOwner = 0;
}

int BaseConnection::MatchPartnerPosition(const AbstractConnection* partner, int k) const {
    const int index = PartnerIndexOf(partner);
    if (index < 0 || k < 0 || coilBits.empty()) return -1;
    const BaseConnection& p = *partners[static_cast<std::size_t>(index)];
    const auto pk = static_cast<std::size_t>(k);
    if (k >= p.GetEndpointCount() || pk >= p.coilBits.size() || pk >= p.activeHigh.size()) return -1;
    for (std::size_t i = 0; i < coilBits.size() && i < activeHigh.size(); ++i)
        if (coilBits[i] >= 0 && coilBits[i] == p.coilBits[pk] && activeHigh[i] == p.activeHigh[pk])
            return static_cast<int>(i);
    return -1;
}

bool BaseConnection::NeedsPositionCheck() const {
    if (partners.empty()) return false;
    if (IsMultiPosition()) return true;
    const std::int32_t coil = coilBits.empty() ? -1 : coilBits[0];
    const bool high = !activeHigh.empty() && activeHigh[0];
    for (const BaseConnection* p : partners) {
        if (!p) continue;
        const std::int32_t pCoil = p->coilBits.empty() ? -1 : p->coilBits[0];
        const bool pHigh = !p->activeHigh.empty() && p->activeHigh[0];
        if (p->IsMultiPosition() || pCoil != coil || pHigh != high) return true;
    }
    return false;
}

bool BaseConnection::countsAsPartner(const BaseConnection& partner) const {
    return !transfer || partner.name == name;
}

void BaseConnection::SetInUse(std::int32_t ownerId, bool inUse) {
    inUseOwner = inUse ? ownerId : 0;
    bool groupStillHeld = inUse;
    for (const BaseConnection* p : partners)
        if (!groupStillHeld && p && countsAsPartner(*p) && p->inUseOwner == ownerId) groupStillHeld = true;
    for (BaseConnection* p : partners) {
        if (!p || !countsAsPartner(*p)) continue;
        if (groupStillHeld && p->inUseOwner == 0)
            p->inUseOwner = -ownerId;
        else if (!groupStillHeld && p->inUseOwner == -ownerId)
            p->inUseOwner = 0;
    }
}

bool BaseConnection::IsInUseByOther(std::int32_t ownerId) const {
    return !neverIsInUse && heldByOther(inUseOwner, ownerId);
}

void BaseConnection::WriteCoils(CoilStateBits* image, int a, int b, bool value) const {
    if (!image) return;
    if (latchResetBit >= 0 && (!automaticReset || !value))
        image->OrBit(static_cast<std::uint32_t>(latchResetBit));
    if (coilBits.empty()) return;
    for (int i = 0; i < GetEndpointCount(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Released, every position rests as the element does, the route's own ones included:
        // opening a normally-closed throw would energise the coil that closes its partner throw.
        const bool resting = at < normallyClosed.size() && normallyClosed[at];
        const bool closed = value ? (i == a || i == b) : resting;
        const bool high = at < activeHigh.size() && activeHigh[at];
        if (at < coilBits.size() && coilBits[at] >= 0)
            image->SetBit(static_cast<std::uint32_t>(coilBits[at]), closed == high);
        if (at < complementBits.size() && complementBits[at] >= 0)
            image->SetBit(static_cast<std::uint32_t>(complementBits[at]), closed != high);
    }
}

} // namespace path
