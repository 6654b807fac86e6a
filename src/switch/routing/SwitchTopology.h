#pragma once
// The routing model of one driver object: it owns the routing graph and keeps what users build on
// it: explicit paths (Connect, SetPath), external connections and path-level exclude lists. Every
// path operation checks the two ends first and changes nothing when a check fails.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ZeltoSwitchEnums.h"
#include "link/errors/ErrorCode.h"
#include "switch/routing/BaseChannel.h"
#include "switch/routing/BaseConnection.h"
#include "switch/routing/CoilStateBits.h"
#include "switch/routing/DummyConnection.h"
#include "switch/routing/ExplicitPath.h"
#include "switch/routing/JoinedSources.h"
#include "switch/routing/MetaChannel.h"
#include "switch/routing/MetaConnection.h"

class ErrorManager;

class SwitchTopology {
public:
    using ChannelPair = std::pair<path::AbstractChannel*, path::AbstractChannel*>;

    // errors formats the texts of the errors raised here; it gets the texts of this model's codes
    // registered (an existing text stays). Not owned.
    explicit SwitchTopology(ErrorManager& errors);
    ~SwitchTopology();
    SwitchTopology(const SwitchTopology&) = delete;
    SwitchTopology& operator=(const SwitchTopology&) = delete;

    // Whether a route may join two sources through what the image holds closed: only a path that
    // is made again while the cards still hold its relays may.
    enum class JoinedSourcesRule { Refuse, Allow };

    // The image vector is a working copy of the commanded image, one element per module index.
    void Connect(path::AbstractChannel* a, path::AbstractChannel* b, std::vector<CoilStateBits>& images,
                 JoinedSourcesRule rule = JoinedSourcesRule::Refuse);
    void SetPath(const std::vector<path::AbstractChannel*>& channels, std::vector<CoilStateBits>& images,
                 JoinedSourcesRule rule = JoinedSourcesRule::Refuse);
    // Makes a path the cards still hold again along its route as GetPath gave it (first channel to
    // last), after the model released it: none of a new path's end checks, since an external
    // connection or a channel mark set since may have turned an end into a configuration channel or
    // both ends into sources, and no source judgement, since it joins nothing the cards do not join.
    // Raises when the ends are joined already or the route can no longer be taken.
    void RemakeHeldPath(const std::vector<path::AbstractChannel*>& route, std::vector<CoilStateBits>& images);
    // Of a route (first channel to last) whose path the model does not hold, keeps the legs the
    // cards hold closed, as a scan stopped between the coil words of one entry leaves them: each leg
    // whose connection is free, whose make changes no coil of `held` and whose release would, the
    // coils of `pulsed` (latching-reset windings, which no card holds) aside. A kept leg is no path
    // (GetPath, Disconnect and the end checks do not know it), but routes do not pass it and
    // DisconnectAll opens it.
    void KeepClosedLegs(const std::vector<path::AbstractChannel*>& route,
                        const std::vector<CoilStateBits>& held, const std::vector<CoilStateBits>& pulsed);
    // Whether a kept leg ends on one of the route's inner channels (a bus it passes): a path there
    // does not hold that channel alone.
    bool KeptLegMeetsInside(const std::vector<path::AbstractChannel*>& route) const;
    void Disconnect(path::AbstractChannel* a, path::AbstractChannel* b, std::vector<CoilStateBits>& images);
    // All or nothing: every path and kept leg is checked before any is released.
    void DisconnectAll(std::vector<CoilStateBits>& images);
    // The stored path's channels from its last channel back to its first, whatever the order of a and b.
    void GetPath(path::AbstractChannel* a, path::AbstractChannel* b,
                 std::vector<path::AbstractChannel*>& out);
    // images: the commanded image, whose closed relays join channels as paths do.
    std::int32_t CanConnect(path::AbstractChannel* a, path::AbstractChannel* b,
                            const std::vector<CoilStateBits>& images);

    void AddPathLevelExcludeList(const std::string& name,
                                 const std::vector<path::AbstractChannel*>& channels);
    void RemovePathLevelExcludeList(const std::string& name);
    bool InSameExcludeList(const path::AbstractChannel* a, const path::AbstractChannel* b) const;
    // The source rule over a run of coil images that the cards pass through one after another, each
    // differing from the one before only in the words named with it (see path::JoinedSources):
    // begun at the image the cards hold; false when no image can join two sources. The routing
    // model is not changed; the next path operation judges from the commanded image again.
    bool BeginImageRun(const std::vector<CoilStateBits>& images) {
        return joinedSources.BeginRun(*this, images);
    }
    // Whether the run's next image joins two sources that its first image held apart.
    bool NextImageJoinsTwoSources(const std::vector<CoilStateBits>& images,
                                  std::span<const path::CoilWords> changed) {
        return joinedSources.NextJoinsTwoSources(*this, images, changed);
    }
    // Declares a and b joined outside the cards: both become configuration channels routes may pass.
    void ExternalConnection(path::AbstractChannel* a, path::AbstractChannel* b);

    // Forgets paths, exclude lists and external connections and returns the graph to as built.
    void Reset();
    // Forgets everything and deletes the graph.
    void Clear();

    std::map<std::string, std::unique_ptr<path::BaseChannel>> baseChannels;
    std::vector<std::unique_ptr<path::BaseConnection>> baseConnections;
    std::map<std::string, std::unique_ptr<path::MetaChannel>> metaChannels; // multi-wire channels
    std::vector<std::unique_ptr<path::MetaConnection>> metaConnections;
    std::map<ChannelPair, ExplicitPath> explicitPaths; // keyed in the caller's order
    std::vector<ExplicitPath> closedLegs;              // kept by KeepClosedLegs, two channels each
    std::map<ChannelPair, std::unique_ptr<path::DummyConnection>> externalConnections;
    std::map<std::string, std::set<const path::AbstractChannel*>> excludeLists;

private:
    enum class EndCheck { Passed, SameChannel, ConfigurationChannel, TwoSources, ExcludeList, Exists };

    template <typename Map>
    static auto findPair(Map& map, path::AbstractChannel* a, path::AbstractChannel* b);
    EndCheck checkEnds(path::AbstractChannel* a, path::AbstractChannel* b, bool exists) const;
    void requireEnds(path::AbstractChannel* a, path::AbstractChannel* b, bool exists) const;
    void makePath(ExplicitPath made, path::AbstractConnection* last, std::vector<CoilStateBits>& images,
                  ErrorCode failure, JoinedSourcesRule rule);
    bool releasePath(const ExplicitPath& made, std::vector<CoilStateBits>& images);
    void keepClosedLeg(path::AbstractChannel* a, path::AbstractChannel* b,
                       const std::vector<CoilStateBits>& held, const std::vector<CoilStateBits>& pulsed);
    void removeExternalConnections(std::map<ChannelPair, std::unique_ptr<path::DummyConnection>>& detached);
    [[noreturn]] void raise(ErrorCode code) const;

    ErrorManager& errors;
    path::JoinedSources joinedSources;
};

// Owner ids for explicit paths: positive, never 0 (free); after INT32_MAX they start again at 1.
std::int32_t nextPathOwnerId();
std::int32_t advanceOwnerId(std::atomic<std::int32_t>& counter);
