/*
 * Use marks go to every member, and use is read back from them. For coils, a bundle position is
 * first turned into a position map, which then gives each member its own position, and the member
 * does the writing or checking on the image. Both coil methods test the position against
 * positionCount() before they fetch the map, because the lookup itself is unchecked.
 */
#include "switch/routing/MetaConnection.h"

#include <algorithm>
#include <limits>

#include "switch/routing/ClosingCoils.h"

namespace path {

namespace {

// A map shorter than the member list gives the members past its end position -1.
int memberPosition(const std::vector<std::int32_t>& map, std::size_t member) {
    return member < map.size() ? map[member] : -1;
}

} // namespace

// Members on modules 3 and 3 give 3, on 3 and 4 give -1. At -1, walkRoute finds no card image and
// hands WriteCoils a null one.
std::int32_t MetaConnection::GetModuleIndex() const {
    std::int32_t shared = -1;
    for (const Connection* m : members) {
        if (!m) continue;
        const std::int32_t index = m->GetModuleIndex();
        if (index < 0 || (shared >= 0 && index != shared)) return -1;
        shared = index;
    }
    return shared;
}

void MetaConnection::SetInUse(std::int32_t ownerId, bool inUse) {
    for (Connection* m : members)
        if (m) m->SetInUse(ownerId, inUse);
}

std::int32_t MetaConnection::GetInUseOwner() const {
    std::int32_t owner = std::numeric_limits<std::int32_t>::min();
    for (const Connection* m : members)
        if (m) owner = std::max(owner, m->GetInUseOwner());
    return owner;
}

bool MetaConnection::IsInUse() const {
    return std::any_of(members.begin(), members.end(), [](const Connection* m) { return m && m->IsInUse(); });
}

bool MetaConnection::IsInUseByOther(std::int32_t ownerId) const {
    return std::any_of(members.begin(), members.end(),
                       [&](const Connection* m) { return m && m->IsInUseByOther(ownerId); });
}

// The two positions are mapped separately. With positionMaps {{0, 2}, {1, 3}}, a = 1 and b = -1,
// member 0 gets 1 and member 1 gets 3 as first position, while the second comes from
// defaultPositionMap.
void MetaConnection::WriteCoils(CoilStateBits* image, int a, int b, bool value) const {
    if (a >= positionCount() || b >= positionCount()) return;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i])
            members[i]->WriteCoils(image, memberPosition(mapOf(a), i), memberPosition(mapOf(b), i), value);
}

const std::vector<std::int32_t>& MetaConnection::mapOf(int position) const {
    return position < 0 ? defaultPositionMap : positionMaps[static_cast<std::size_t>(position)];
}

void MetaConnection::AddClosingCoils(int, ClosingCoils& out) const {
    out.always = true;
}

// A position beyond the maps counts as open, yet a bundle without members counts as closed at any
// other position.
bool MetaConnection::IsClosedIn(const CoilStateBits* image, int position) const {
    if (position >= positionCount()) return false;
    const std::vector<std::int32_t>& map = mapOf(position);
    for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i] && !members[i]->IsClosedIn(image, memberPosition(map, i))) return false;
    return true;
}

} // namespace path
