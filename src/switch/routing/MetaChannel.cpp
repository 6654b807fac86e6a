/*
 * Setters pass their value to every filled slot, and the questions are worked out from the members
 * on each call, so a member changed on its own shows in the next answer. In-use and source hold as
 * soon as one member has them, availability only while no member lacks it. The list comparison at
 * the end works on bare slot arrays and touches no channel state.
 */
#include "switch/routing/MetaChannel.h"

#include <algorithm>
#include <limits>

namespace path {

namespace {

template <typename F> void forEachMember(const std::array<Channel*, MetaChannel::memberCount>& m, F f) {
    for (Channel* c : m)
        if (c) f(*c);
}

template <typename P> bool anyMember(const std::array<Channel*, MetaChannel::memberCount>& m, P p) {
    return std::any_of(m.begin(), m.end(), [&](Channel* c) { return c && p(*c); });
}

// True when no slot is filled, so a bundle without members counts as available.
template <typename P> bool allMembers(const std::array<Channel*, MetaChannel::memberCount>& m, P p) {
    return std::all_of(m.begin(), m.end(), [&](Channel* c) { return !c || p(*c); });
}

} // namespace

void MetaChannel::SetInUse(std::int32_t ownerId, bool inUse) {
    forEachMember(members, [&](Channel& c) { c.SetInUse(ownerId, inUse); });
}

// Marks 7, 0 and -3 give 7, but 0 and -3 give 0, so a result of 0 does not mean that each member
// is free.
std::int32_t MetaChannel::GetInUseOwner() const {
    std::int32_t owner = std::numeric_limits<std::int32_t>::min();
    forEachMember(members, [&](Channel& c) { owner = std::max(owner, c.GetInUseOwner()); });
    return owner;
}

bool MetaChannel::IsInUse() const {
    return anyMember(members, [](Channel& c) { return c.IsInUse(); });
}

bool MetaChannel::IsInUseByOther(std::int32_t ownerId) const {
    return anyMember(members, [&](Channel& c) { return c.IsInUseByOther(ownerId); });
}

void MetaChannel::SetAvailable(bool available) {
    forEachMember(members, [&](Channel& c) { c.SetAvailable(available); });
}

bool MetaChannel::IsAvailable() const {
    return allMembers(members, [](Channel& c) { return c.IsAvailable(); });
}

bool MetaChannel::IsScanAvailable() const {
    return allMembers(members, [](Channel& c) { return c.IsScanAvailable(); });
}

void MetaChannel::SetSource(bool source) {
    forEachMember(members, [&](Channel& c) { c.SetSource(source); });
}

bool MetaChannel::IsSource() const {
    return anyMember(members, [](Channel& c) { return c.IsSource(); });
}

// The first member in slot order with an index of 0 or more decides; members with a negative index
// are passed over.
std::int32_t MetaChannel::GetCharacteristicsIndex() const {
    for (Channel* c : members)
        if (c && c->GetCharacteristicsIndex() >= 0) return c->GetCharacteristicsIndex();
    return -1;
}

// The mode is the number of filled slots, wherever they lie: H1, L1, H2 and L2 give 4.
std::int32_t MetaChannel::GetWireMode() const {
    return static_cast<std::int32_t>(
        std::count_if(members.begin(), members.end(), [](Channel* c) { return c; }));
}

// Slots past the end of the shorter list count as empty. {A, B, C} against {A, D, C} gives 2, and
// {A, B} against {A, B, null} gives 0.
int compareDefinitionLists(Channel* const* first, int firstCount, Channel* const* second, int secondCount) {
    int result = 0;
    for (int i = 0; i < std::max(firstCount, secondCount); ++i) {
        Channel* a = i < firstCount ? first[i] : nullptr;
        Channel* b = i < secondCount ? second[i] : nullptr;
        // Ends the loop even after a difference was noted: {A, B} against {C, null} gives -1, not
        // 1.
        if ((a == nullptr) != (b == nullptr)) return -1;
        if (a != b) result = i + 1;
    }
    return result;
}

} // namespace path
