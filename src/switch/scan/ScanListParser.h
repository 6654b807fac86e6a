#pragma once
// The scan-list text: steps ended by ';' or '/', items of a step joined by '&', an item a path
// "A->X->B" (joints must be configuration channels), a release "~A->B" or "`A->B", or the release of
// everything "~ALL". One left-to-right pass; channel names are resolved as they are met.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "switch/parts/ScanEntry.h"
#include "switch/path/PathString.h"

class ErrorManager;

// The parsed steps; the empty, blank or '&'-only text gives none. The first fault raises
// InternalException with its code's own text (0x80042002 syntax, 0x80047020 unknown channel,
// 0x8004200A a joint that is no configuration channel) and nothing is returned.
std::vector<ScanEntry> parseScanList(std::string_view text, const ChannelLookup& find,
                                     const ErrorManager& errors);

// Index of the first non-blank character in [start, min(start + count, size)), if any.
std::optional<std::size_t> firstNonSpace(std::string_view text, std::size_t start, std::size_t count);
