#pragma once
// The path texts of the path capability: "A->X,X->B" names a path leg by leg, each leg after the
// first starting at the previous leg's second channel. SetPath reads such a text, GetPath writes one.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ErrorManager;

namespace path {
class AbstractChannel;
}

// The channel a user's name denotes, or null when it names none.
using ChannelLookup = std::function<path::AbstractChannel*(const std::string&)>;

// The channels of a path text in order; the empty text gives the empty list. A malformed text, an
// unknown name, a joint that is no configuration channel or a channel named twice raises
// InternalException with the code's own text. The two ends are left to the routing model.
std::vector<path::AbstractChannel*> parsePathString(std::string_view text, const ChannelLookup& find,
                                                    const ErrorManager& errors);

// The text of a path whose channels are listed from its last channel back to its first, as the
// routing model gives them: it reads from the first channel to the last, one leg per joined pair.
std::string formatPathString(const std::vector<path::AbstractChannel*>& lastToFirst);
