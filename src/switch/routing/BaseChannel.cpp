/*
 * Restores a channel's configured flags and frees its owner, and counts each real flip of a source
 * flag in one counter shared across channels.
 */
#include "switch/routing/BaseChannel.h"

#include <atomic>

#include "switch/routing/OwnerIds.h"

namespace path {

namespace {
// Starts at 1, so a reader that remembers 0 reads the flags first.
std::atomic<std::uint64_t> sourceFlags{1};
}

std::uint64_t sourceFlagEpoch() {
    return sourceFlags.load(std::memory_order_relaxed);
}

void BaseChannel::SetSource(bool value) {
    if (value == source) return;
    source = value;
    sourceFlags.fetch_add(1, std::memory_order_relaxed);
}

void BaseChannel::ResetState() {
    AbstractChannel::ResetState();
    available = savedAvailable;
    inUseOwner = 0;
    SetSource(savedSource);
}

bool BaseChannel::IsInUseByOther(std::int32_t ownerId) const {
    return !neverIsInUse && heldByOther(inUseOwner, ownerId);
}

} // namespace path
