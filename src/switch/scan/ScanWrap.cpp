// A list that runs more than once: after its last entry the cards go straight on with the first,
// over whatever the list left closed (in break-after-make the last entry, in None everything it
// keeps), and each later step writes only the coil words it wrote the first time. So each change
// of the first pass is played again over that end, and must not join two sources either.
#include "link/errors/InternalException.h"
#include "switch/scan/ScanCompiler.h"

namespace {

constexpr ErrorCode kTwoSources = errorCode(0x8004200B);

template <class Pairs>
auto findEither(Pairs& pairs, const std::pair<path::AbstractChannel*, path::AbstractChannel*>& ends) {
    const auto it = pairs.find(ends);
    return it != pairs.end() ? it : pairs.find({ends.second, ends.first});
}

} // namespace

void ScanCompiler::judgeWrap() {
    recordingPass_ = false;
    Image image = working_;
    std::set<ChannelPair> madeAgain;
    std::vector<ChannelRoute> releasedAgain;
    try {
        for (const PassChange& change : pass_)
            playAgain(change, image, madeAgain, releasedAgain);
    } catch (...) {
        putBack(image, madeAgain, releasedAgain);
        throw;
    }
    putBack(image, madeAgain, releasedAgain);
}

void ScanCompiler::playAgain(const PassChange& change, Image& image, std::set<ChannelPair>& madeAgain,
                             std::vector<ChannelRoute>& releasedAgain) {
    SwitchTopology& topology = target_.topology;
    const ChannelPair ends{change.channels.front(), change.channels.back()};
    const bool held = findEither(topology.explicitPaths, ends) != topology.explicitPaths.end();
    if (!change.make) {
        if (!held) return;
        if (const auto again = findEither(madeAgain, ends); again != madeAgain.end())
            madeAgain.erase(again);
        else
            releasedAgain.push_back(routeOf(ends));
        topology.Disconnect(ends.first, ends.second, image);
        return;
    }
    // Still closed from the end of the list: the cards hold it already.
    if (held) return;
    place_ = change.place;
    try {
        if (change.channels.size() == 2)
            topology.Connect(ends.first, ends.second, image);
        else
            topology.SetPath(change.channels, image);
    } catch (const InternalException& e) {
        // Only the source rule is judged again: the cards close the relays of a path the model
        // cannot make beside what the end holds all the same, and nothing else refuses them there.
        if (e.code == kTwoSources) throw;
        return;
    }
    madeAgain.insert(ends);
}

// The routing model goes back to the end of the first pass, which the commanded image holds.
void ScanCompiler::putBack(Image& image, const std::set<ChannelPair>& madeAgain,
                           const std::vector<ChannelRoute>& releasedAgain) {
    for (const ChannelPair& pair : madeAgain) {
        try {
            target_.topology.Disconnect(pair.first, pair.second, image);
        } catch (const InternalException&) {
            // A route just made is intact; every other path is still put back.
        }
    }
    Image scratch = working_;
    for (const ChannelRoute& route : releasedAgain)
        makeRoute(route, scratch);
}
