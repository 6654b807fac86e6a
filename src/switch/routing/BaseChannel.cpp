#include "switch/routing/BaseChannel.h"

#include "switch/routing/OwnerIds.h"

namespace path {

void BaseChannel::ResetState() {
    AbstractChannel::ResetState();
    available = savedAvailable;
    inUseOwner = 0;
    source = savedSource;
}

bool BaseChannel::IsInUseByOther(std::int32_t ownerId) const {
    return !neverIsInUse && heldByOther(inUseOwner, ownerId);
}

} // namespace path
