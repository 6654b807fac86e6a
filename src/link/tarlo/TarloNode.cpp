/*
 * Creates address records inside a caller's list and moves them between lists. Each record
 * remembers its list and its own position there, so a move needs no search and pointers to the
 * record stay good.
 */
#include "link/tarlo/TarloNode.h"

#include <cstring>
#include <new>

#include "link/tarlo/TarloStatus.h"

TarloNode* tarloNewNode(TarloNodeList* list, const char* address) {
    if (!list || !address || std::strlen(address) > TarloNode::kMaxAddress) return nullptr;
    try {
        TarloNode& record = list->nodes_.emplace_back();
        record.address = address;
        record.owner_ = list;
        record.self_ = std::prev(list->nodes_.end());
        return &record;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int tarloMoveNode(TarloNode* record, TarloNodeList* list) {
    if (!record || !list) return TARLO_BAD_HANDLE;
    // splice keeps the element (and every pointer to it) alive while it changes lists
    list->nodes_.splice(list->nodes_.end(), record->owner_->nodes_, record->self_);
    // The saved iterator survives the splice and now refers into the new list, so only the owner
    // changes.
    record->owner_ = list;
    return 0;
}
