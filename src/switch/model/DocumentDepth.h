#pragma once
// How deeply the elements of a module definition may nest (see link/utils/BoundedXml.h).
#include <cstddef>

#include "link/utils/BoundedXml.h"

namespace dcf {

// Deeper nesting than this makes a definition malformed; real definitions use a handful of levels.
constexpr std::size_t kMaxElementDepth = 256;

using utils::nestsWithin;

} // namespace dcf
