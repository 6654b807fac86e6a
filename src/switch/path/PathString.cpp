/*
 * Turns path text into channel pointers and back. Parsing is one pass from left to right that
 * checks each leg as it is read, so the leftmost faulty leg decides the error, and a joint is kept
 * once although the text names it twice. Formatting expects the opposite order, last channel
 * first, so a parsed list must be reversed before it is written back.
 */
#include "switch/path/PathString.h"

#include <algorithm>

#include "core/frame/MethodFrame.h"
#include "switch/path/PathMessages.h"
#include "switch/routing/AbstractChannel.h"

namespace {

using frame::raise;

path::AbstractChannel* lookUp(std::string_view name, const ChannelLookup& find, const ErrorManager& errors) {
    path::AbstractChannel* channel = find(std::string(name));
    if (!channel) raiseUnknownChannel(errors, kPathUnknownChannelName, name);
    return channel;
}

} // namespace

std::vector<path::AbstractChannel*> parsePathString(std::string_view text, const ChannelLookup& find,
                                                    const ErrorManager& errors) {
    std::vector<path::AbstractChannel*> channels;
    const std::size_t n = text.size();
    std::size_t pos = 0;
    while (pos < n) {
        // A name cannot hold any of the three characters: the first one met ends it.
        const std::size_t d = text.find_first_of("->,", pos);
        // "A" and "A-" both end here; the bound also keeps text[d + 1] inside the view.
        if (d == std::string_view::npos || d + 1 >= n) raise(errors, kPathLegMissingSecond);
        if (text[d] != '-' || text[d + 1] != '>') raise(errors, kPathInvalidString);
        if (d == pos) raise(errors, kPathLegWithoutFirst);

        path::AbstractChannel* first = lookUp(text.substr(pos, d - pos), find, errors);
        if (channels.empty()) {
            channels.push_back(first);
        } else {
            if (first != channels.back()) raise(errors, kPathLegsNotJoined);
            // A joint carries the signal on: it must be a channel routes may pass through.
            if (first->IsAvailable()) raise(errors, kPathJointNotConfiguration);
        }

        const std::size_t s = d + 2;
        // The second name runs up to the comma, so in "A->X->B" it is "X->B", which is then looked
        // up as one name.
        std::size_t e = text.find(',', s);
        if (e == std::string_view::npos) e = n;
        if (e == s) raise(errors, kPathLegMissingSecond);

        path::AbstractChannel* second = lookUp(text.substr(s, e - s), find, errors);
        // In both branches above channels.back() is this leg's first channel.
        if (second == channels.back()) raise(errors, kPathLegSameChannels);
        if (std::find(channels.begin(), channels.end(), second) != channels.end())
            raise(errors, kPathChannelDuplicated);
        channels.push_back(second);

        pos = e + 1;
    }
    return channels;
}

std::string formatPathString(const std::vector<path::AbstractChannel*>& lastToFirst) {
    std::string text;
    // The list B, X, A gives "A->X,X->B". Fewer than two channels form no leg and give the empty
    // text, and stopping at k = 2 keeps the unsigned k - 2 from wrapping.
    for (std::size_t k = lastToFirst.size(); k > 1; --k) {
        if (!text.empty()) text += ',';
        text += lastToFirst[k - 1]->name;
        text += "->";
        text += lastToFirst[k - 2]->name;
    }
    return text;
}
