#pragma once
// The routing engine: a breadth-first search over the routing graph that passes only through free
// configuration channels and keeps ganged partners in agreeing positions; the check of a path
// spelled out channel by channel; making and releasing a found route; walks along a stored route.
//
// A route is kept as back-links in its connections, and the search returns its last connection.
// Visit marks count only when they equal the current search generation, so no reset pass is
// needed between searches.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "switch/routing/AbstractChannel.h"
#include "switch/routing/AbstractConnection.h"
#include "switch/routing/CoilStateBits.h"
#include "switch/routing/DummyConnection.h"
#include "switch/routing/ExplicitPath.h"

namespace path {

// Bounds every search (channel expansions) and every walk along back-links.
constexpr int kRouteStepLimit = 0x100000;
// partnerPositionOnRoute: a ganged partner on the route allows no position at all.
constexpr int kNoAgreeingPosition = 0x7FFFFFFF;

// Channels waiting for expansion, each with the connection through which it was reached.
struct ChannelQueue {
    std::deque<AbstractChannel*> channels;
    std::deque<AbstractConnection*> vias;
};

// A new generation for visit marks; never 0, the value of a cleared mark.
std::int32_t nextSearchGeneration();
std::int32_t advanceGeneration(std::atomic<std::uint32_t>& generation);

AbstractConnection* findRoute(AbstractChannel* start, AbstractChannel* target, std::int32_t ownerId);
AbstractConnection* expandChannel(AbstractChannel* channel, AbstractConnection* via, AbstractChannel* target,
                                  std::int32_t generation, std::int32_t ownerId, ChannelQueue& queue,
                                  ChannelQueue& deferred);
bool queueChannel(AbstractChannel* channel, AbstractConnection* via, AbstractChannel* target,
                  std::int32_t ownerId, ChannelQueue& queue);
bool queueEndpoints(const std::vector<AbstractChannel*>& endpoints, AbstractConnection* via,
                    AbstractChannel* target, std::int32_t ownerId, ChannelQueue& queue);
// Walks back from via, which the route leaves at channel exit (the channel being expanded).
bool isOnRoute(AbstractConnection* via, AbstractChannel* exit, const AbstractConnection* connection);
int partnerPositionOnRoute(AbstractConnection* via, AbstractChannel* exit,
                           const AbstractConnection* connection);

AbstractConnection* validateLegs(const std::vector<AbstractChannel*>& channels, std::int32_t ownerId);
// Make (true) or release the route ending in last; returns its first connection, null when the
// walk hit the step limit.
AbstractConnection* applyRoute(std::vector<CoilStateBits>& images, AbstractConnection* last,
                               AbstractChannel* start, AbstractChannel* target, std::int32_t ownerId,
                               bool make);
// Writes into images the coils that making the route would write, marking no owner, and appends
// the channels the route joins (duplicates included); the result is applyRoute's.
AbstractConnection* previewRoute(std::vector<CoilStateBits>& images, AbstractConnection* last,
                                 AbstractChannel* start, AbstractChannel* target,
                                 std::vector<AbstractChannel*>& channels);
// Writes into images the coils that making (true) or releasing the route would write, marking no
// owner; the result is applyRoute's.
AbstractConnection* writeRouteCoils(std::vector<CoilStateBits>& images, AbstractConnection* last,
                                    AbstractChannel* start, AbstractChannel* target, bool make);
// Appends the channels the route joins, as previewRoute does, writing nothing; the result is
// applyRoute's.
AbstractConnection* listRouteChannels(std::vector<CoilStateBits>& images, AbstractConnection* last,
                                      AbstractChannel* start, AbstractChannel* target,
                                      std::vector<AbstractChannel*>& channels);
bool isRouteIntact(const ExplicitPath& route);
// Appends the route's channels, from the path's last channel back to its first.
bool collectRouteChannels(std::vector<AbstractChannel*>& out, const ExplicitPath& route);
// Detaches and deletes a free external connection; one in use is left as it is (false).
bool removeDummyConnection(std::unique_ptr<DummyConnection>& connection);

} // namespace path
