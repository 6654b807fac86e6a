#pragma once
// The IVI-C string-out rule, shared by the session services and the driver's C functions.
#include <string_view>

#include "ZeltoSwitch.h"

namespace ivi {

// Copies text into a caller's buffer of `size` bytes. Size 0 or a null buffer writes nothing and
// returns the size needed (length + 1); a negative size means the caller guarantees room; a buffer
// that is too small gets the text cut to size - 1 bytes and a NUL, and the size needed is returned;
// a buffer that fits gets the whole text and returns 0.
ViInt32 copyStringOut(std::string_view text, ViInt32 size, ViChar* buffer);

} // namespace ivi
