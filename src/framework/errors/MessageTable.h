#pragma once
// The driver's own message table: every message id with its HRESULT and English text. One table
// serves the formatter, the HRESULT and help-context look-up and the per-error report methods.
#include <cstdint>
#include <span>

#include "platform/HResult.h"

namespace framework {

struct MessageEntry {
    int id;
    HRESULT hr;
    const char* text; // with its "%1"-style inserts
};

// Every entry in id order (ids 1 to 143; 44 has none).
std::span<const MessageEntry> messageTable();

// The entry of an id, or null when the table has none.
const MessageEntry* findMessage(int id);

// The help file every context below belongs to.
inline constexpr const char* kHelpFile = "ZeltoSwitch.chm";

// Help context of an id: the class-specific messages (119 and up) have one, the others none.
constexpr std::uint32_t helpContextOf(int id) {
    return id >= 119 && id <= 143 ? 600 : 0;
}

} // namespace framework
