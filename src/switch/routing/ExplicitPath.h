#pragma once
// A path the user made with Connect or SetPath: its channels, the route's first and last
// connection (the route itself lives in the connections' back-links) and its owner id.
#include <cstdint>
#include <utility>
#include <vector>

#include "switch/routing/AbstractChannel.h"
#include "switch/routing/AbstractConnection.h"

struct ExplicitPath {
    explicit ExplicitPath(std::vector<path::AbstractChannel*> list) : channels(std::move(list)) {}

    std::vector<path::AbstractChannel*> channels;
    path::AbstractConnection* firstConnection = nullptr;
    path::AbstractConnection* lastConnection = nullptr;
    std::int32_t ownerId = 0;
};
