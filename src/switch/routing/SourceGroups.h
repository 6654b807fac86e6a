#pragma once
// What each source reaches in a coil image: the channels joined with it through closed positions
// and external connections, one group per set of joined channels that holds a source. The groups
// are kept for the image last asked about and brought up to date from the coils in which the next
// image differs from it: a group is walked again only when a changed coil touches one of its
// channels, since a position whose channels all lie outside a group can neither join it to nor part
// it from anything. So a make that leaves the sources' joins as they were costs a comparison of the
// images and no walk, however many sources are in use, and whatever changed the image (a path, a
// relay-level call, a scan, an open that took over closed relays) is seen the same way.
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "switch/routing/BaseChannel.h"
#include "switch/routing/CoilReach.h"
#include "switch/routing/CoilStateBits.h"

class SwitchTopology;

namespace path {

// Words [first, first + count) of the coil image of module index `module`.
struct CoilWords {
    std::size_t module;
    std::size_t first;
    std::size_t count;
};

class SourceGroups {
public:
    // The graph changed (its connection lists, an external connection): read it again.
    void Forget();
    // The source flags changed: every group is walked again at the next Update.
    void Invalidate() { current_ = false; }
    // Brings the groups to images (one per module index). sources: every source channel of
    // topology, the graph walked.
    void Update(const SwitchTopology& topology, const std::vector<BaseChannel*>& sources,
                const std::vector<CoilStateBits>& images);
    // As Update, for images that differ from the last Update's image at most in the words
    // `changed` names (the caller vouches for the rest): only those words are compared, so the
    // cost follows what changed, not the size of the image.
    void UpdateWords(const SwitchTopology& topology, const std::vector<BaseChannel*>& sources,
                     const std::vector<CoilStateBits>& images, std::span<const CoilWords> changed);
    // Whether f(sources) answers true for a group the last Update walked (every group after a
    // walk of them all): the groups it did not walk are as they were in the image before.
    template <class F> bool AnyWalked(F f) const {
        for (std::uint32_t g : walked_)
            if (f(groups_[g].sources)) return true;
        return false;
    }
    // The sources joined with c in the image of the last Update; null when none is. Channels of one
    // group answer the same list.
    const std::vector<BaseChannel*>* SourcesJoinedWith(const BaseChannel* c) const;
    // Whether more than one source of the last Update's image may be joined with a route made into
    // it. A source alone in its group, every route through which would leave one of its positions
    // closed, is on no route and joined with nothing; so the common make, which leaves at most one
    // source with a neighbour, needs no list of the route's channels.
    bool TwoMayBeJoined() const { return mayJoin_ > 1; }

private:
    struct Group {
        std::vector<BaseChannel*> members;
        std::vector<BaseChannel*> sources;
        std::size_t mayJoin = 0;   // of its sources, those a route may be joined with
        std::uint64_t touched = 0; // the Update that found it touched
    };

    void read(const SwitchTopology& topology);
    void walkAll(const std::vector<BaseChannel*>& sources, const std::vector<CoilStateBits>& images);
    // Gathers the groups that a coil changed between seen_ and images touches, and keeps images.
    void touchChangedCoils(const std::vector<CoilStateBits>& images);
    // The same over words [first, first + count) of module m alone (missing words read as 0).
    void touchChangedWords(std::size_t m, std::span<const std::uint32_t> now, std::size_t first,
                           std::size_t count);
    void touch(const BaseChannel* c);
    void walkTouchedAgain(const std::vector<CoilStateBits>& images);
    void walk(BaseChannel& source, const std::vector<CoilStateBits>& images);
    std::uint32_t newGroup();
    // Whether every route through source leaves one of its positions closed: each has a coil or
    // is always closed, and source is no wire of a multi-wire channel, whose bundled connection
    // may pass a wire without a coil of that wire.
    bool showsOnRoute(const BaseChannel& source);

    bool read_ = false;    // reach_ and wired_ are the graph's
    bool current_ = false; // the groups are those of seen_
    CoilReach reach_;
    // External connections with a multi-wire end, wire by wire (those between two single channels
    // are in the channels' own connection lists).
    std::vector<std::pair<BaseChannel*, BaseChannel*>> wired_;
    std::unordered_set<const BaseChannel*> bundled_; // the wires of multi-wire channels
    std::unordered_map<const BaseChannel*, bool> showsOnRoute_;
    std::vector<std::vector<std::uint32_t>> seen_; // the words of the image the groups are of
    std::unordered_map<const BaseChannel*, std::uint32_t> groupOf_;
    std::vector<Group> groups_;
    std::vector<std::uint32_t> free_; // groups no longer in use
    std::size_t mayJoin_ = 0;         // the sum over the groups in use
    std::uint64_t update_ = 0;
    // Scratch of one Update, kept to spare the allocations.
    std::vector<std::uint32_t> touched_;
    std::vector<std::uint32_t> walked_; // the groups the last Update walked
    std::vector<BaseChannel*> again_;
    std::vector<BaseChannel*> stack_;
};

} // namespace path
