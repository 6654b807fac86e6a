/*
 * Turns a card's channel reference into a model name by its prefix: a shared marker is cut off, a
 * neighbour marker is replaced by the card's qualifier with its number shifted, and anything else
 * gets the qualifier in front.
 */
#include "switch/model/ChannelNames.h"

#include <boost/algorithm/string/predicate.hpp>

#include <cctype>

namespace {

constexpr const char* kShared = "_com_";

struct NeighbourMarker {
    const char* marker;
    int delta;
};

constexpr NeighbourMarker kNeighbours[] = {{"_prev_", -1}, {"_next_", +1}};

// Everything after the first occurrence of the marker.
std::string afterMarker(const std::string& r, const std::string& marker) {
    return r.substr(r.find(marker) + marker.size());
}

} // namespace

std::string resolveChannelName(const std::string& q, const std::string& r) {
    if (boost::algorithm::starts_with(r, kShared)) return afterMarker(r, kShared);
    for (const auto& n : kNeighbours) {
        if (!boost::algorithm::starts_with(r, n.marker)) continue;
        if (q.empty()) return r;
        const std::string neighbour = neighbourQualifier(q, n.delta);
        // On "5!", "_next_A" becomes "6!A"; a qualifier without a usable number keeps the marker,
        // so "X!" gives "X!_next_A".
        return neighbour.empty() ? q + r : neighbour + afterMarker(r, n.marker);
    }
    return q + r;
}

std::string neighbourQualifier(const std::string& q, int delta) {
    std::size_t first = 0;
    while (first < q.size() && !std::isdigit(static_cast<unsigned char>(q[first])))
        ++first;
    if (first == q.size()) return {};
    std::size_t end = first;
    while (end < q.size() && std::isdigit(static_cast<unsigned char>(q[end])))
        ++end;
    // Slot numbers are small; a run too long for a number is no slot and has no neighbour.
    if (end - first > 9) return {};
    // At most nine digits get here, so stoll cannot overflow; leading zeros are lost, and "0!"
    // with -1 gives "-1!".
    const long long number = std::stoll(q.substr(first, end - first)) + delta;
    return q.substr(0, first) + std::to_string(number) + q.substr(end);
}
