#include "platform/IviStringOut.h"

#include <cstring>
#include <limits>

namespace ivi {

ViInt32 copyStringOut(std::string_view text, ViInt32 size, ViChar* buffer) {
    // A text too long for a ViInt32 size is cut to the largest size a caller can name.
    const std::size_t maxLength = static_cast<std::size_t>(std::numeric_limits<ViInt32>::max()) - 1;
    if (text.size() > maxLength) text = text.substr(0, maxLength);
    const auto needed = static_cast<ViInt32>(text.size() + 1);
    if (size == 0 || buffer == nullptr) return needed;
    if (size < 0 || size >= needed) {
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
        return 0;
    }
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(size - 1));
    buffer[size - 1] = '\0';
    return needed;
}

} // namespace ivi
