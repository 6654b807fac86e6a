/*
 * Partitions the channels that sources reach in a coil image into groups by walking the routing
 * graph from each source. Update reads the graph once through read, walks everything through
 * walkAll the first time, and afterwards compares the images with seen_, the copy the groups were
 * built from. A differing coil marks the groups of its channels, and walkTouchedAgain dissolves
 * those before it walks their sources anew. groupOf_ serves both as the lookup for callers and as
 * the visited mark of a walk, so its stale entries must go before a walk starts.
 */
#include "switch/routing/SourceGroups.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "switch/routing/ClosingCoils.h"
#include "switch/routing/MetaChannel.h"
#include "switch/routing/SwitchTopology.h"

namespace path {

namespace {

// Null when the module index is negative or past the images: with two images, both -1 and 2 give
// null, which is handed on to IsClosedIn.
const CoilStateBits* imageOf(const AbstractConnection& x, const std::vector<CoilStateBits>& images) {
    const std::int32_t m = x.GetModuleIndex();
    return m >= 0 && static_cast<std::size_t>(m) < images.size() ? &images[static_cast<std::size_t>(m)]
                                                                 : nullptr;
}

// Calls f with each channel that x joins to c in the images: from its common every closed endpoint;
// from a closed endpoint the common and every other closed endpoint, which meet on the common.
template <class F>
void forEachJoined(const AbstractConnection& x, const AbstractChannel* c,
                   const std::vector<CoilStateBits>& images, F f) {
    const CoilStateBits* image = imageOf(x, images);
    const int n = x.GetEndpointCount();
    // Stays -1 when c is the common, so the loop below then skips no endpoint.
    int at = -1;
    if (!x.IsCommon(c)) {
        at = x.EndpointIndexOf(c);
        // If c is no endpoint of x, or its own position is open, x joins it to nothing, whatever
        // other positions are closed.
        if (at < 0 || !x.IsClosedIn(image, at)) return;
        if (x.common) f(x.common);
    }
    for (int i = 0; i < n; ++i)
        if (i != at && x.IsClosedIn(image, i)) f(x.GetEndpoint(i));
}

} // namespace

void SourceGroups::Forget() {
    read_ = false;
    current_ = false;
    reach_.Clear();
    wired_.clear();
    bundled_.clear();
    showsOnRoute_.clear();
    seen_.clear();
    groupOf_.clear();
    groups_.clear();
    free_.clear();
    mayJoin_ = 0;
}

// The pointer leads into groups_, so it must not be kept across a later Update or a Forget.
const std::vector<BaseChannel*>* SourceGroups::SourcesJoinedWith(const BaseChannel* c) const {
    auto it = groupOf_.find(c);
    return it == groupOf_.end() ? nullptr : &groups_[it->second].sources;
}

void SourceGroups::Update(const SwitchTopology& topology, const std::vector<BaseChannel*>& sources,
                          const std::vector<CoilStateBits>& images) {
    // A fresh read also clears current_, so the comparison with seen_ is skipped and all sources
    // are walked.
    if (!read_) read(topology);
    walked_.clear();
    if (!current_) return walkAll(sources, images);
    // The new number is the stamp touch compares with; since it is at least 1 here, a group never
    // touched, with stamp 0, cannot pass for one already gathered.
    ++update_;
    touched_.clear();
    touchChangedCoils(images);
    if (!touched_.empty()) walkTouchedAgain(images);
}

void SourceGroups::UpdateWords(const SwitchTopology& topology, const std::vector<BaseChannel*>& sources,
                               const std::vector<CoilStateBits>& images, std::span<const CoilWords> changed) {
    // Comparing single words needs groups that are current and a seen_ with one entry per image;
    // otherwise the full comparison or walk does the work.
    if (!read_ || !current_ || seen_.size() != images.size()) return Update(topology, sources, images);
    walked_.clear();
    ++update_;
    touched_.clear();
    for (const CoilWords& words : changed)
        if (words.module < images.size())
            touchChangedWords(words.module, images[words.module].words, words.first, words.count);
    if (!touched_.empty()) walkTouchedAgain(images);
}

void SourceGroups::read(const SwitchTopology& topology) {
    reach_.Build(topology);
    bundled_.clear();
    for (const auto& [name, meta] : topology.metaChannels)
        for (Channel* member : meta->members)
            if (BaseChannel* wire = asBaseChannel(member)) bundled_.insert(wire);
    showsOnRoute_.clear();
    wired_.clear();
    for (const auto& [ends, external] : topology.externalConnections) {
        const auto* metaA = dynamic_cast<const MetaChannel*>(ends.first);
        const auto* metaB = dynamic_cast<const MetaChannel*>(ends.second);
        if (!metaA && !metaB) continue;
        if (metaA && metaB) {
            // Two multi-wire channels are joined wire k to wire k; a pair that lacks a wire on
            // either side is left out.
            for (std::size_t k = 0; k < MetaChannel::memberCount; ++k) {
                BaseChannel* a = asBaseChannel(metaA->members[k]);
                BaseChannel* b = asBaseChannel(metaB->members[k]);
                if (a && b) wired_.emplace_back(a, b);
            }
            continue;
        }
        // A multi-wire channel wired to a single one: every wire meets it.
        const MetaChannel* meta = metaA ? metaA : metaB;
        BaseChannel* single = asBaseChannel(metaA ? ends.second : ends.first);
        for (Channel* member : meta->members)
            if (BaseChannel* wire = asBaseChannel(member); wire && single) wired_.emplace_back(wire, single);
    }
    read_ = true;
    current_ = false;
}

void SourceGroups::walkAll(const std::vector<BaseChannel*>& sources,
                           const std::vector<CoilStateBits>& images) {
    groupOf_.clear();
    groups_.clear();
    free_.clear();
    mayJoin_ = 0;
    // A source reached from an earlier one already has its group. If A and B are joined, A's walk
    // enters B in groupOf_, so B starts no second group.
    for (BaseChannel* source : sources)
        if (!groupOf_.count(source)) walk(*source, images);
    seen_.resize(images.size());
    for (std::size_t m = 0; m < images.size(); ++m)
        seen_[m] = images[m].words;
    current_ = true;
}

void SourceGroups::touchChangedCoils(const std::vector<CoilStateBits>& images) {
    // A module seen for the first time starts with no words, so each coil set in it counts as
    // changed.
    if (seen_.size() < images.size()) seen_.resize(images.size());
    for (std::size_t m = 0; m < seen_.size(); ++m) {
        // A card beyond the image reads as all coils at 0.
        const std::span<const std::uint32_t> now = m < images.size()
                                                       ? std::span<const std::uint32_t>(images[m].words)
                                                       : std::span<const std::uint32_t>();
        const std::vector<std::uint32_t>& seen = seen_[m];
        // Equal length and equal bytes rule out any change, which spares the bit loop for modules
        // that stayed the same.
        if (seen.size() == now.size() &&
            (now.empty() || std::memcmp(seen.data(), now.data(), now.size_bytes()) == 0))
            continue;
        // The longer side sets the range: with 3 words seen and 2 now, the third is compared with
        // 0, so coils that vanished with it still touch their groups. The resize after it cuts
        // seen_ back to 2.
        touchChangedWords(m, now, 0, std::max(seen.size(), now.size()));
        seen_[m].resize(now.size());
    }
    seen_.resize(images.size());
}

void SourceGroups::touchChangedWords(std::size_t m, std::span<const std::uint32_t> now, std::size_t first,
                                     std::size_t count) {
    std::vector<std::uint32_t>& seen = seen_[m];
    const std::size_t end = std::min(first + count, std::max(seen.size(), now.size()));
    if (first >= end) return;
    // Missing words read as 0 on either side.
    if (seen.size() < end) seen.resize(end, 0u);
    for (std::size_t w = first; w < end; ++w) {
        const std::uint32_t value = w < now.size() ? now[w] : 0u;
        // Each pass handles the lowest differing bit and then clears it. For w = 1, seen 0110 and
        // now 0011 differ in 0101, which gives bits 32 and 34.
        for (std::uint32_t changed = seen[w] ^ value; changed != 0; changed &= changed - 1) {
            const auto bit =
                static_cast<std::uint32_t>(w * 32 + static_cast<std::size_t>(__builtin_ctz(changed)));
            reach_.ForEachChannel(m, bit, [&](const BaseChannel* c) { touch(c); });
        }
        // Stored even when no group was touched, or the same difference would be found again at
        // the next Update.
        seen[w] = value;
    }
}

void SourceGroups::touch(const BaseChannel* c) {
    auto it = groupOf_.find(c);
    // A channel without a group is joined with no source, so there is nothing to walk again on its
    // account.
    if (it == groupOf_.end()) return;
    Group& group = groups_[it->second];
    if (group.touched == update_) return;
    group.touched = update_;
    touched_.push_back(it->second);
}

void SourceGroups::walkTouchedAgain(const std::vector<CoilStateBits>& images) {
    again_.clear();
    // All touched groups are dissolved before the first new walk, because a walk stops at any
    // channel that still has an entry in groupOf_. The emptied slots go to free_ for newGroup.
    for (std::uint32_t g : touched_) {
        Group& group = groups_[g];
        for (const BaseChannel* c : group.members)
            groupOf_.erase(c);
        again_.insert(again_.end(), group.sources.begin(), group.sources.end());
        mayJoin_ -= group.mayJoin;
        group.mayJoin = 0;
        group.members.clear();
        group.sources.clear();
        free_.push_back(g);
    }
    // Sources that a changed coil joined are walked once, as one group.
    for (BaseChannel* source : again_)
        if (!groupOf_.count(source)) walk(*source, images);
}

// A reused slot comes back with empty lists and mayJoin 0, as walkTouchedAgain left it. Growing
// groups_ can move its elements, so references to groups must be taken after this call.
std::uint32_t SourceGroups::newGroup() {
    if (free_.empty()) {
        groups_.emplace_back();
        return static_cast<std::uint32_t>(groups_.size() - 1);
    }
    const std::uint32_t g = free_.back();
    free_.pop_back();
    return g;
}

// Collects everything joined with source, depth first; source must not have a group yet.
void SourceGroups::walk(BaseChannel& source, const std::vector<CoilStateBits>& images) {
    const std::uint32_t g = newGroup();
    walked_.push_back(g);
    Group& group = groups_[g];
    groupOf_.emplace(&source, g);
    stack_.assign(1, &source);
    auto visit = [&](Channel* next) {
        BaseChannel* wire = asBaseChannel(next);
        // Only a channel newly entered in groupOf_ is pushed, so each is expanded once and loops
        // in the graph end.
        if (wire && groupOf_.try_emplace(wire, g).second) stack_.push_back(wire);
    };
    while (!stack_.empty()) {
        BaseChannel* c = stack_.back();
        stack_.pop_back();
        group.members.push_back(c);
        if (c->IsSource()) group.sources.push_back(c);
        for (const AbstractConnection* x : c->GetConnections())
            forEachJoined(*x, c, images, visit);
        for (const auto& [a, b] : wired_)
            if (a == c || b == c) visit(a == c ? b : a);
    }
    // With neighbours, all the group's sources count. A source alone counts 0 if showsOnRoute
    // holds and 1 otherwise, so two lone wires of multi-wire channels add up to 2 and make
    // TwoMayBeJoined true.
    group.mayJoin = group.members.size() > 1 ? group.sources.size() : showsOnRoute(source) ? 0 : 1;
    mayJoin_ += group.mayJoin;
}

// The answer depends on the graph and not on the image, so it is kept until Forget.
bool SourceGroups::showsOnRoute(const BaseChannel& source) {
    // Starts as true for a source that is no bundled wire; the loops below can only lower it to
    // false.
    auto [it, added] = showsOnRoute_.try_emplace(&source, !bundled_.count(&source));
    if (!added || !it->second) return it->second;
    ClosingCoils coils;
    auto noCoil = [&](const AbstractConnection& x, int position) {
        coils.words.clear();
        coils.always = false;
        x.AddClosingCoils(position, coils);
        return coils.words.empty() && !coils.always;
    };
    for (const AbstractConnection* x : source.GetConnections()) {
        const bool common = x->IsCommon(&source);
        // From the common every position leads through source, from an endpoint only its own. One
        // position with neither a closing coil nor a permanent closure settles the answer.
        for (int i = 0; i < x->GetEndpointCount(); ++i)
            if ((common || x->GetEndpoint(i) == &source) && noCoil(*x, i)) return it->second = false;
    }
    return true;
}

} // namespace path
