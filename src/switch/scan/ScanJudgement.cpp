// A list is judged on the images the cards will hold, not on its paths. A card plays its stream
// step by step, each step writing its range of coil words (as the compiler left them when it wrote
// the step) over whatever the card holds then; paths are the compiler's business alone. So the
// steps are played here the same way, from the image the cards hold before the scan (paths made
// before it, relays taken over or closed at relay level; external connections are in the graph),
// and each image is judged with the source rule.
//
// Inside the first pass the images are those the compiler's own makes were judged on, save what a
// release closes (a changeover's other throw). A list that runs again goes from its last image
// straight on with its first step, and a step then rewrites whole words (the first entry's word as
// the first entry left it) over what the end still holds: a join the first pass never held may
// appear there, and one its paths seem to make may not. After the second pass every word a step
// writes holds the value of its last write in the pass, as after the first, so a third pass
// repeats the second exactly: two passes judge a list that runs any number of times.
#include <algorithm>
#include <span>

#include "link/errors/InternalException.h"
#include "switch/scan/ScanCompiler.h"

namespace {

constexpr ErrorCode kTwoSources = errorCode(0x8004200B);

} // namespace

// The words each card gets from this step, exactly as writeScanStep sends them.
void ScanCompiler::recordWrites(std::int32_t count, const Image& image) {
    if (count >= 0) return; // a run of empty steps writes nothing
    const std::size_t before = writes_.size();
    const std::size_t cards = std::min(image.size(), buffers_.size());
    for (std::size_t k = 0; k < cards; ++k) {
        const CoilStateBits& card = image[k];
        if (card.firstDirty < 0 || card.lastDirty >= static_cast<std::int32_t>(card.words.size())) continue;
        const auto first = static_cast<std::size_t>(card.firstDirty);
        const std::size_t n = static_cast<std::size_t>(card.lastDirty) - first + 1;
        writes_.push_back({k, first, n});
        written_.insert(written_.end(), card.words.begin() + static_cast<std::ptrdiff_t>(first),
                        card.words.begin() + static_cast<std::ptrdiff_t>(first + n));
    }
    if (writes_.size() != before) steps_.push_back({writes_.size(), place_});
}

void ScanCompiler::judgeImages() {
    SwitchTopology& topology = target_.topology;
    Image image = target_.images.commanded;
    if (!working_.empty()) coilStateAt(image, static_cast<std::int32_t>(working_.size()) - 1);
    if (steps_.empty() || !topology.BeginImageRun(image)) return;
    const int passes = settings_.wraps() ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        std::size_t from = 0;
        const std::uint32_t* words = written_.data();
        for (const StepWrites& s : steps_) {
            for (std::size_t i = from; i < s.end; ++i) {
                const path::CoilWords& w = writes_[i];
                std::vector<std::uint32_t>& card = image[w.module].words;
                if (card.size() < w.first + w.count) card.resize(w.first + w.count, 0u);
                std::copy(words, words + w.count, card.begin() + static_cast<std::ptrdiff_t>(w.first));
                words += w.count;
            }
            const std::span<const path::CoilWords> changed(writes_.data() + from, s.end - from);
            from = s.end;
            if (!topology.NextImageJoinsTwoSources(image, changed)) continue;
            place_ = s.place;
            throw InternalException(kTwoSources, target_.cards.errors.formatMessage(kTwoSources));
        }
    }
}
