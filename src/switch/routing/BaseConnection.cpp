/*
 * Turns making, releasing and blocking a switching element into coil values and owner ids.
 * WriteCoils decides for each position whether it ends closed and writes the matching level;
 * IsClosedIn and AddClosingCoils read the same position data back, so a change of the polarity
 * rules has to be made in all three. Release is the hard case, since throws that share a coil
 * cannot open independently, and the private helpers work out the outcome before any position's
 * coil is written.
 */
#include "switch/routing/BaseConnection.h"

#include <cstddef>

#include "switch/routing/ClosingCoils.h"
#include "switch/routing/CoilStateBits.h"
#include "switch/routing/OwnerIds.h"

namespace path {

namespace {

bool flagAt(const std::vector<bool>& flags, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < flags.size() && flags[static_cast<std::size_t>(i)];
}

// -1 (no coil) beyond the array and for no position.
std::int32_t bitAt(const std::vector<std::int32_t>& bits, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < bits.size() ? bits[static_cast<std::size_t>(i)] : -1;
}

bool bitIn(const CoilStateBits* image, std::int32_t bit) {
    const auto w = static_cast<std::size_t>(bit) >> 5;
    return image && w < image->words.size() && (image->words[w] >> (bit & 31) & 1u) != 0;
}

} // namespace

BaseConnection::BaseConnection(int endpointCount)
    : AbstractConnection(endpointCount), coilBits(endpoints.size(), -1), activeHigh(endpoints.size(), false),
      normallyClosed(endpoints.size(), false) {}

void BaseConnection::ResetState() {
    AbstractConnection::ResetState();
    inUseOwner = 0;
}

// The lowest own position with the same coil and polarity wins. A partner position driven only
// through a complement has coil -1 and finds no match, nor does a k out of range.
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

// Path 7 makes A, whose partner B is free: A becomes 7 and B -7. If 7 also holds B, releasing A
// finds B still held and turns A into -7; releasing B then frees both. Partners owned by another
// path keep their owner.
void BaseConnection::SetInUse(std::int32_t ownerId, bool inUse) {
    // Written before the scan below, so that on release this connection, itself in partners, does
    // not count as still holding the group.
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
    // With automaticReset the reset coil is set on release only, otherwise on make and release
    // alike; nothing here clears it.
    if (latchResetBit >= 0 && (!automaticReset || !value))
        image->OrBit(static_cast<std::uint32_t>(latchResetBit));
    if (coilBits.empty()) return;
    // Released, the route's own positions open and the others rest, unless opening them would
    // close another throw on the same coil (a changeover): then the whole element rests.
    const bool rest = !value && releaseClosesAnotherThrow(a, b);
    for (int i = 0; i < GetEndpointCount(); ++i) {
        const bool closed = positionClosed(i, a, b, value, rest);
        const bool high = flagAt(activeHigh, i);
        // An active-high position closes at 1, an active-low one at 0. When positions share a
        // coil, the last write stands.
        if (const std::int32_t bit = bitAt(coilBits, i); bit >= 0)
            image->SetBit(static_cast<std::uint32_t>(bit), closed == high);
        if (const std::int32_t bit = bitAt(complementBits, i); bit >= 0)
            image->SetBit(static_cast<std::uint32_t>(bit), closed != high);
    }
}

bool BaseConnection::IsClosedIn(const CoilStateBits* image, int position) const {
    if (coilBits.empty()) return true;
    const bool high = flagAt(activeHigh, position);
    // The complement is asked only when the position has no coil; without either, the rest state
    // answers. A null or short image reads 0, so an active-low coil counts as closed in it.
    if (const std::int32_t bit = bitAt(coilBits, position); bit >= 0) return bitIn(image, bit) == high;
    if (const std::int32_t bit = bitAt(complementBits, position); bit >= 0) return bitIn(image, bit) != high;
    return flagAt(normallyClosed, position);
}

void BaseConnection::AddClosingCoils(int position, ClosingCoils& out) const {
    const bool high = flagAt(activeHigh, position);
    if (coilBits.empty())
        out.always = true;
    else if (const std::int32_t bit = bitAt(coilBits, position); bit >= 0)
        out.add(moduleIndex, bit, high);
    else if (const std::int32_t bit = bitAt(complementBits, position); bit >= 0)
        out.add(moduleIndex, bit, !high);
    else if (flagAt(normallyClosed, position))
        out.always = true;
}

bool BaseConnection::positionClosed(int i, int a, int b, bool value, bool rest) const {
    const bool own = i == a || i == b;
    if (value) return own;
    return (rest || !own) && flagAt(normallyClosed, i);
}

bool BaseConnection::releasedValue(std::int32_t bit, int a, int b) const {
    // Positions are written in order, so the last one that drives the coil decides.
    for (int i = GetEndpointCount() - 1; i >= 0; --i) {
        const bool closed = positionClosed(i, a, b, false, false);
        const bool high = flagAt(activeHigh, i);
        // Within one position WriteCoils writes the complement after the coil, so it is tested
        // first here.
        if (bitAt(complementBits, i) == bit) return closed != high;
        if (bitAt(coilBits, i) == bit) return closed == high;
    }
    return false;
}

bool BaseConnection::sharesCoil(int i, int j) const {
    for (const std::int32_t bit : {bitAt(coilBits, i), bitAt(complementBits, i)})
        if (bit >= 0 && (bit == bitAt(coilBits, j) || bit == bitAt(complementBits, j))) return true;
    return false;
}

// Say position 0 is normally open and active-high, position 1 normally closed and active-low, both
// on coil 5. Opening position 1 on release would leave coil 5 at 1 and close position 0, so the
// answer is true and WriteCoils leaves the rest value 0 instead.
bool BaseConnection::releaseClosesAnotherThrow(int a, int b) const {
    for (int j = 0; j < GetEndpointCount(); ++j) {
        // The route's own positions count too: of a changeover's two throws only one can open.
        if (flagAt(normallyClosed, j) || !(sharesCoil(j, a) || sharesCoil(j, b))) continue;
        const bool high = flagAt(activeHigh, j);
        const std::int32_t coil = bitAt(coilBits, j);
        const std::int32_t complement = bitAt(complementBits, j);
        // A position with both coils closes only if both end at their closing value; sharesCoil
        // has made sure that at least one exists.
        if ((coil < 0 || releasedValue(coil, a, b) == high) &&
            (complement < 0 || releasedValue(complement, a, b) != high))
            return true;
    }
    return false;
}

} // namespace path
