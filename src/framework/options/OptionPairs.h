#pragma once
// Splits an option text into name=value pairs. A pair is a run without "," or "=", an "=" and a
// second such run; anything else contributes nothing and is no error. Names and values are
// trimmed; names keep their case here, and a repeated name takes the later value.
#include <map>
#include <string>
#include <string_view>

namespace framework {

// Ordered by name, so that the pairs are processed in the same order on every run.
using OptionPairs = std::map<std::string, std::string>;

void ParseOptionPairs(std::string_view text, OptionPairs& pairs);

} // namespace framework
