// Texts as the driver's users see them in COM error information; the ids are what the framework
// and the driver object report by.
#include "framework/errors/MessageTable.h"

#include <algorithm>

namespace framework {
namespace {

#define ZS_MESSAGE(id, hr, name, inserts, text) {id, static_cast<HRESULT>(hr##u), text},
#define ZS_PRODUCT_MESSAGE ZS_MESSAGE
constexpr MessageEntry kMessages[] = {
#include "framework/errors/MessageList.inc"
};
#undef ZS_PRODUCT_MESSAGE
#undef ZS_MESSAGE

} // namespace

std::span<const MessageEntry> messageTable() {
    return kMessages;
}

const MessageEntry* findMessage(int id) {
    auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), id,
                               [](const MessageEntry& e, int wanted) { return e.id < wanted; });
    return it != std::end(kMessages) && it->id == id ? &*it : nullptr;
}

} // namespace framework
