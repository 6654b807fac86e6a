/*
 * Makes, releases and reports paths between pairs of channels, and keeps the exclude lists and
 * external connections that bear on them. A request first has its two ends checked, then gets a
 * route from findRoute or validateLegs under a new owner id, and makePath writes the coils into
 * the caller's images, marks the owner and records the path. Releasing walks the recorded route
 * backwards from its last connection with the same owner id. Failures are thrown through raise,
 * and the images may then be partly written, so callers work on a copy.
 */
#include "switch/routing/SwitchTopology.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>

#include "link/errors/CommonErrorCodes.h"
#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "switch/hooks/SwitchClassMessages.h"
#include "switch/routing/RouteSearch.h"

namespace {

constexpr ErrorCode kPathListEmpty = errorCode(0x80042005);
constexpr ErrorCode kNoExplicitPath = errorCode(0x80042008);
constexpr ErrorCode kConfigurationChannelEnd = errorCode(0x80042009);
constexpr ErrorCode kTwoSources = errorCode(0x8004200B);
constexpr ErrorCode kPathExists = errorCode(0x8004200C);
constexpr ErrorCode kNoPathFound = errorCode(0x80042011);
constexpr ErrorCode kLegNotDirect = errorCode(0x80042013);
constexpr ErrorCode kConnectToItself = errorCode(0x80042015);
constexpr ErrorCode kUnknownExcludeList = E_ZELTOSWITCH_UNKNOWN_EXCLUDE_LIST;
constexpr ErrorCode kDuplicateExcludeList = E_ZELTOSWITCH_DUPLICATE_EXCLUDE_LIST_NAME;
constexpr ErrorCode kExcludeListViolated = E_ZELTOSWITCH_EXCLUDE_LIST_VIOLATED;
constexpr ErrorCode kUnknownChannel = commonCode::kUnknownChannelName;

// Shared by all topologies in the process, so two of them do not draw the same id until the
// counter wraps.
std::atomic<std::int32_t> pathOwnerCounter{0};

} // namespace

// Gives ids from 1 to the largest 32-bit value and then 1 again: 5 becomes 6, 2147483647 becomes
// 1. Zero is left out because it marks a channel without an owner. A failed exchange reloads
// current, so next is worked out afresh and no two threads take the same step.
std::int32_t advanceOwnerId(std::atomic<std::int32_t>& counter) {
    std::int32_t current = counter.load(std::memory_order_relaxed);
    std::int32_t next;
    do {
        next = current <= 0 || current == std::numeric_limits<std::int32_t>::max() ? 1 : current + 1;
    } while (!counter.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return next;
}

std::int32_t nextPathOwnerId() {
    return advanceOwnerId(pathOwnerCounter);
}

SwitchTopology::SwitchTopology(ErrorManager& errorManager) : errors(errorManager) {
    // The switch-class codes raised here have no built-in text; a topology used on its own (without
    // the driver's class messages registered yet) must still give them theirs.
    registerSwitchClassMessages(errors);
}

SwitchTopology::~SwitchTopology() {
    try {
        Clear();
    } catch (...) {
        // A destructor must not throw; the containers still free everything below.
    }
}

// Does not return; the callers rely on this and have no break or return after it.
void SwitchTopology::raise(ErrorCode code) const {
    throw InternalException(code, errors.formatMessage(code));
}

// Keys keep the order in which the pair was first given, so both orders are tried: a path made as
// (a, b) is also found as (b, a). Gives end() when neither is there.
template <typename Map>
auto SwitchTopology::findPair(Map& map, path::AbstractChannel* a, path::AbstractChannel* b) {
    auto it = map.find({a, b});
    return it != map.end() ? it : map.find({b, a});
}

// The order of the tests decides which reason is reported when several apply: two sources that
// share an exclude list count as TwoSources. Neither end may be null. The caller works out exists,
// since it can refer to a path or to an external connection.
SwitchTopology::EndCheck SwitchTopology::checkEnds(path::AbstractChannel* a, path::AbstractChannel* b,
                                                   bool exists) const {
    if (a == b) return EndCheck::SameChannel;
    if (!a->IsAvailable() || !b->IsAvailable()) return EndCheck::ConfigurationChannel;
    if (a->IsSource() && b->IsSource()) return EndCheck::TwoSources;
    if (InSameExcludeList(a, b)) return EndCheck::ExcludeList;
    if (exists) return EndCheck::Exists;
    return EndCheck::Passed;
}

void SwitchTopology::requireEnds(path::AbstractChannel* a, path::AbstractChannel* b, bool exists) const {
    // Must come first, since checkEnds dereferences both ends.
    if (!a || !b) raise(kUnknownChannel);
    switch (checkEnds(a, b, exists)) {
    case EndCheck::Passed:
        return;
    case EndCheck::SameChannel:
        raise(kConnectToItself);
    case EndCheck::ConfigurationChannel:
        raise(kConfigurationChannelEnd);
    case EndCheck::TwoSources:
        raise(kTwoSources);
    case EndCheck::ExcludeList:
        raise(kExcludeListViolated);
    case EndCheck::Exists:
        raise(kPathExists);
    }
}

namespace {

// The owner marks of a path's two ends, which other paths may share: a make taken back restores
// them. They must be read before the make overwrites them; kept without an allocation or a
// cleared array (two ends of at most eight wires each), so keeping them costs a few loads.
class EndOwners {
public:
    // Only the first and last channel matter here; a multi-wire end is kept wire by wire, with
    // empty places skipped.
    void keep(const std::vector<path::AbstractChannel*>& ends) {
        for (path::AbstractChannel* end : {ends.front(), ends.back()}) {
            if (path::BaseChannel* single = end->AsBaseChannel()) {
                keep(*single);
                continue;
            }
            if (const auto* meta = dynamic_cast<const path::MetaChannel*>(end))
                for (path::Channel* wire : meta->members)
                    if (wire) keep(*wire);
        }
    }
    void restore() const {
        // An owner of 0 puts the channel back as free. If keep never ran, count is 0 and nothing
        // is touched.
        for (std::size_t i = 0; i < count; ++i)
            owners[i].channel->SetInUse(owners[i].owner, owners[i].owner != 0);
    }

private:
    struct Owner {
        path::Channel* channel;
        std::int32_t owner;
    };
    void keep(path::Channel& channel) { owners[count++] = {&channel, channel.GetInUseOwner()}; }
    std::array<Owner, 2 * path::MetaChannel::memberCount> owners; // the first count are set
    std::size_t count = 0;
};

} // namespace

// Makes and records a route already found under made.ownerId. Callers have checked that the pair
// has no path yet, because emplace would leave an existing entry as it is.
void SwitchTopology::makePath(ExplicitPath made, path::AbstractConnection* last,
                              std::vector<CoilStateBits>& images, ErrorCode failure, JoinedSourcesRule rule) {
    // Without a route it fails before any coil or owner mark is written.
    if (!last) raise(failure);
    path::AbstractChannel* first = made.channels.front();
    path::AbstractChannel* end = made.channels.back();
    // The source rule reads the image the make leaves.
    const bool judge = rule == JoinedSourcesRule::Refuse && joinedSources.AnySource(*this);
    EndOwners ends;
    if (judge) ends.keep(made.channels);
    // Null means the walk hit its step limit and may have stopped midway, so that case is taken
    // back below like a refused one.
    path::AbstractConnection* firstConnection =
        path::applyRoute(images, last, first, end, made.ownerId, true);
    const bool joinsSources =
        firstConnection && judge && joinedSources.MadeRouteJoinsTwoSources(*this, last, first, end, images);
    if (!firstConnection || joinsSources) {
        // Take the owner marks back so no connection stays held by a path that was never recorded
        // (the caller drops the working copy of the image).
        path::applyRoute(images, last, first, end, made.ownerId, false);
        // Comes after the release so that the earlier owners are the last marks written on the
        // ends.
        ends.restore();
        raise(joinsSources ? kTwoSources : failure);
    }
    // Both connections are stored because releasePath later starts its walk at the last one.
    made.firstConnection = firstConnection;
    made.lastConnection = last;
    explicitPaths.emplace(ChannelPair{first, end}, std::move(made));
}

// Only the two ends are recorded as the path's channels; the ones between them are recovered from
// the connections when GetPath asks.
void SwitchTopology::Connect(path::AbstractChannel* a, path::AbstractChannel* b,
                             std::vector<CoilStateBits>& images, JoinedSourcesRule rule) {
    requireEnds(a, b, findPair(explicitPaths, a, b) != explicitPaths.end());
    ExplicitPath made({a, b});
    made.ownerId = nextPathOwnerId();
    // The search gets the same owner id under which makePath then marks the route.
    path::AbstractConnection* last = path::findRoute(a, b, made.ownerId);
    makePath(std::move(made), last, images, kNoPathFound, rule);
}

void SwitchTopology::SetPath(const std::vector<path::AbstractChannel*>& channels,
                             std::vector<CoilStateBits>& images, JoinedSourcesRule rule) {
    // Tested before front and back are called, which an empty list does not allow. A list of one
    // channel passes here and fails in requireEnds, as both ends are then the same.
    if (channels.empty()) raise(kPathListEmpty);
    path::AbstractChannel* a = channels.front();
    path::AbstractChannel* b = channels.back();
    requireEnds(a, b, a && b && findPair(explicitPaths, a, b) != explicitPaths.end());
    ExplicitPath made(channels);
    made.ownerId = nextPathOwnerId();
    path::AbstractConnection* last = path::validateLegs(channels, made.ownerId);
    makePath(std::move(made), last, images, kLegNotDirect, rule);
}

// Makes a path again from its full channel list without requireEnds, so availability, sources and
// exclude lists do not stop it. What remains is that both ends exist, the pair has no path yet and
// each leg is direct.
void SwitchTopology::RemakeHeldPath(const std::vector<path::AbstractChannel*>& route,
                                    std::vector<CoilStateBits>& images) {
    if (route.size() < 2 || !route.front() || !route.back()) raise(kLegNotDirect);
    if (findPair(explicitPaths, route.front(), route.back()) != explicitPaths.end()) raise(kPathExists);
    ExplicitPath made(route);
    made.ownerId = nextPathOwnerId();
    path::AbstractConnection* last = path::validateLegs(route, made.ownerId);
    makePath(std::move(made), last, images, kLegNotDirect, JoinedSourcesRule::Allow);
}

void SwitchTopology::KeepClosedLegs(const std::vector<path::AbstractChannel*>& route,
                                    const std::vector<CoilStateBits>& held,
                                    const std::vector<CoilStateBits>& pulsed) {
    // Each neighbouring pair is judged by itself: a route of three channels gives two legs, and
    // one may be kept while the other is not. Fewer than two channels give none.
    for (std::size_t i = 1; i < route.size(); ++i)
        keepClosedLeg(route[i - 1], route[i], held, pulsed);
}

void SwitchTopology::keepClosedLeg(path::AbstractChannel* a, path::AbstractChannel* b,
                                   const std::vector<CoilStateBits>& held,
                                   const std::vector<CoilStateBits>& pulsed) {
    if (!a || !b || a == b) return;
    ExplicitPath leg({a, b});
    leg.ownerId = nextPathOwnerId();
    path::AbstractConnection* last = path::validateLegs(leg.channels, leg.ownerId);
    if (!last) return; // no connection joins them, or a path holds it
    // Two trial copies show what making and releasing the leg would change. If its coil is 1 in
    // held, making changes nothing and releasing does, so the leg is kept; if it is 0, making
    // already differs and the leg is dropped.
    std::vector<CoilStateBits> made = held;
    std::vector<CoilStateBits> released = held;
    if (!path::writeRouteCoils(made, last, a, b, true) || !path::writeRouteCoils(released, last, a, b, false))
        return;
    // A leg the cards hold in another position, or one without a coil to open, is not kept.
    if (coilsDiffer(made, held, pulsed) || !coilsDiffer(released, held, pulsed)) return;
    // The coils go into the trial copy, which is thrown away; what lasts is the owner marks, so
    // that other paths find the leg's channels taken.
    leg.firstConnection = path::applyRoute(made, last, a, b, leg.ownerId, true);
    leg.lastConnection = last;
    closedLegs.push_back(std::move(leg));
}

// Tells whether a kept leg has a channel strictly between the ends of route. For a route A, r, B,
// a leg r to C counts and a leg A to C does not.
bool SwitchTopology::KeptLegMeetsInside(const std::vector<path::AbstractChannel*>& route) const {
    // With fewer than three channels nothing lies inside, and the iterator range in inner would
    // not be valid for an empty route.
    if (route.size() < 3) return false;
    const auto inner = [&](path::AbstractChannel* channel) {
        return std::find(route.begin() + 1, route.end() - 1, channel) != route.end() - 1;
    };
    return std::any_of(closedLegs.begin(), closedLegs.end(), [&](const ExplicitPath& leg) {
        return std::any_of(leg.channels.begin(), leg.channels.end(), inner);
    });
}

// The check comes first so that a route whose links no longer hold writes nothing. False can also
// mean that the release walk hit its step limit.
bool SwitchTopology::releasePath(const ExplicitPath& made, std::vector<CoilStateBits>& images) {
    return path::isRouteIntact(made) && path::applyRoute(images, made.lastConnection, made.channels.front(),
                                                         made.channels.back(), made.ownerId, false);
}

void SwitchTopology::Disconnect(path::AbstractChannel* a, path::AbstractChannel* b,
                                std::vector<CoilStateBits>& images) {
    auto it = findPair(explicitPaths, a, b);
    if (it == explicitPaths.end()) raise(kNoExplicitPath);
    if (!releasePath(it->second, images)) raise(kNoPathFound);
    // Erased only after a successful release, so a path that could not be released stays recorded.
    explicitPaths.erase(it);
}

void SwitchTopology::DisconnectAll(std::vector<CoilStateBits>& images) {
    // All paths and legs are checked before the first release, so a broken one is reported while
    // the others are still in place.
    for (const auto& [ends, made] : explicitPaths)
        if (!path::isRouteIntact(made)) raise(kNoPathFound);
    for (const ExplicitPath& leg : closedLegs)
        if (!path::isRouteIntact(leg)) raise(kNoPathFound);
    // Each entry goes as soon as it is released, so if a later one fails, the record holds just
    // those not yet released.
    for (auto it = explicitPaths.begin(); it != explicitPaths.end(); it = explicitPaths.erase(it))
        if (!releasePath(it->second, images)) raise(kNoPathFound);
    for (; !closedLegs.empty(); closedLegs.pop_back())
        if (!releasePath(closedLegs.back(), images)) raise(kNoPathFound);
}

void SwitchTopology::GetPath(path::AbstractChannel* a, path::AbstractChannel* b,
                             std::vector<path::AbstractChannel*>& out) {
    auto it = findPair(explicitPaths, a, b);
    if (it == explicitPaths.end()) raise(kNoExplicitPath);
    // Gathered in a local list so that out stays unchanged if the walk fails. The order runs from
    // the recorded last channel to the first, whichever way round a and b are given.
    std::vector<path::AbstractChannel*> channels;
    if (!path::collectRouteChannels(channels, it->second)) raise(kNoPathFound);
    out.insert(out.end(), channels.begin(), channels.end());
}

// Answers with a status where Connect would throw, and neither records a path nor changes the
// images. An excluded pair and a channel paired with itself both count as unsupported, just as a
// failed search does.
std::int32_t SwitchTopology::CanConnect(path::AbstractChannel* a, path::AbstractChannel* b,
                                        const std::vector<CoilStateBits>& images) {
    if (!a) return ZeltoSwitchPathChannel1Unknown;
    if (!b) return ZeltoSwitchPathChannel2Unknown;
    switch (checkEnds(a, b, findPair(explicitPaths, a, b) != explicitPaths.end())) {
    case EndCheck::SameChannel:
        return ZeltoSwitchPathUnsupported;
    case EndCheck::ConfigurationChannel:
        return ZeltoSwitchPathChannelNotAvailable;
    case EndCheck::TwoSources:
        return ZeltoSwitchPathSourceConflict;
    case EndCheck::ExcludeList:
        return ZeltoSwitchPathUnsupported;
    case EndCheck::Exists:
        return ZeltoSwitchPathExists;
    case EndCheck::Passed:
        break;
    }
    // Uses up an owner id although no path follows; gaps in the numbering do no harm.
    path::AbstractConnection* last = path::findRoute(a, b, nextPathOwnerId());
    if (!last) return ZeltoSwitchPathUnsupported;
    return joinedSources.RouteJoinsTwoSources(*this, last, a, b, images) ? ZeltoSwitchPathSourceConflict
                                                                         : ZeltoSwitchPathAvailable;
}

void SwitchTopology::AddPathLevelExcludeList(const std::string& name,
                                             const std::vector<path::AbstractChannel*>& channels) {
    // Tested before operator[] below, which would otherwise hand back the existing list and let
    // the new channels be mixed into it.
    if (excludeLists.count(name)) raise(kDuplicateExcludeList);
    auto& list = excludeLists[name];
    for (const path::AbstractChannel* c : channels)
        if (c) list.insert(c);
}

void SwitchTopology::RemovePathLevelExcludeList(const std::string& name) {
    if (!excludeLists.erase(name)) raise(kUnknownExcludeList);
}

// Compares just the two channels given. checkEnds asks it when a path is requested, so a list
// added later leaves paths already made as they are.
bool SwitchTopology::InSameExcludeList(const path::AbstractChannel* a, const path::AbstractChannel* b) const {
    for (const auto& [name, list] : excludeLists)
        if (list.count(a) && list.count(b)) return true;
    return false;
}

void SwitchTopology::ExternalConnection(path::AbstractChannel* a, path::AbstractChannel* b) {
    requireEnds(a, b, a && b && findPair(externalConnections, a, b) != externalConnections.end());
    auto external = std::make_unique<path::DummyConnection>(a, b);
    // The channels hold only a plain pointer to the connection; externalConnections owns it.
    // Marking both ends unavailable makes them configuration channels, which checkEnds refuses as
    // ends of a path.
    for (path::AbstractChannel* end : {a, b}) {
        end->AddConnection(external.get());
        end->CommitConnections(false);
        end->SetAvailable(false);
    }
    externalConnections.emplace(ChannelPair{a, b}, std::move(external));
    joinedSources.Forget(); // the two channels list one connection more
}

void SwitchTopology::removeExternalConnections(
    std::map<ChannelPair, std::unique_ptr<path::DummyConnection>>& detached) {
    detached = std::move(externalConnections);
    // A map that was moved from is in an unspecified state, so it is emptied explicitly.
    externalConnections.clear();
    // One still marked in use stays attached until ResetState restores the configured lists; the
    // caller deletes it only after that.
    for (auto& [ends, external] : detached)
        path::removeDummyConnection(external);
}

// Returns the graph to its configured state while keeping its channels and connections. No images
// are passed in, so paths are forgotten here without any coil being written.
void SwitchTopology::Reset() {
    joinedSources.Forget();
    explicitPaths.clear();
    closedLegs.clear();
    excludeLists.clear();
    // Must outlive the ResetState calls below, since a connection still in use stays listed in its
    // channels until they restore their lists.
    std::map<ChannelPair, std::unique_ptr<path::DummyConnection>> detached;
    removeExternalConnections(detached);
    for (auto& [name, c] : metaChannels)
        c->ResetState();
    for (auto& c : metaConnections)
        c->ResetState();
    for (auto& [name, c] : baseChannels)
        c->ResetState();
    for (auto& c : baseConnections)
        c->ResetState();
}

// Unlike Reset, this also frees the channels and connections, so pointers to them held elsewhere
// become invalid.
void SwitchTopology::Clear() {
    joinedSources.Forget();
    explicitPaths.clear();
    closedLegs.clear();
    excludeLists.clear();
    // Freed at the end of the function, after the channels, so a connection that is still attached
    // outlives those that list it.
    std::map<ChannelPair, std::unique_ptr<path::DummyConnection>> detached;
    removeExternalConnections(detached);
    metaChannels.clear();
    metaConnections.clear();
    baseChannels.clear();
    baseConnections.clear();
}
