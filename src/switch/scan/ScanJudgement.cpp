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
//
// Only Tarlo cards are given the pass count: an object-protocol card (over HTTP or DDS) runs the
// list once and holds its end image while the Tarlo cards beside it pass again, so the second pass
// plays the Tarlo cards' writes alone, over the other cards' end, and a set without a Tarlo card
// is judged on its one pass.
#include <algorithm>
#include <span>
#include <utility>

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
    Image image = target_.images.commanded;
    if (!working_.empty()) coilStateAt(image, static_cast<std::int32_t>(working_.size()) - 1);
    if (steps_.empty() || !target_.topology.BeginImageRun(image)) return;
    judgePass(image, writes_, written_, steps_);
    if (!settings_.wraps()) return;
    // Only Tarlo cards are given the pass count; the others hold what the first pass left. A
    // simulated card stands for either form and is judged as one that wraps, so that a list it
    // takes is taken on every card.
    std::vector<bool> wrapping;
    for (const ModuleEntry& module : target_.cards.modules)
        wrapping.push_back(target_.simulated || module.transport == kTransportTarlo);
    if (std::all_of(wrapping.begin(), wrapping.end(), [](bool w) { return w; })) {
        judgePass(image, writes_, written_, steps_);
        return;
    }
    // The writes of the cards that wrap, step by step as recorded; steps left without any go.
    std::vector<path::CoilWords> writes;
    std::vector<std::uint32_t> written;
    std::vector<StepWrites> steps;
    std::size_t from = 0;
    const std::uint32_t* words = written_.data();
    for (const StepWrites& s : steps_) {
        for (; from < s.end; ++from) {
            const path::CoilWords& w = writes_[from];
            const std::uint32_t* these = std::exchange(words, words + w.count);
            if (w.module >= wrapping.size() || !wrapping[w.module]) continue;
            writes.push_back(w);
            written.insert(written.end(), these, these + w.count);
        }
        if (!writes.empty() && (steps.empty() || steps.back().end != writes.size()))
            steps.push_back({writes.size(), s.place});
    }
    if (!steps.empty()) judgePass(image, writes, written, steps);
}

void ScanCompiler::judgePass(Image& image, const std::vector<path::CoilWords>& writes,
                             const std::vector<std::uint32_t>& written,
                             const std::vector<StepWrites>& steps) {
    SwitchTopology& topology = target_.topology;
    const path::CoilWords* const all = writes.data();
    std::size_t from = 0;
    const std::uint32_t* words = written.data();
    for (const StepWrites& s : steps) {
        for (std::size_t i = from; i < s.end; ++i) {
            const path::CoilWords& w = all[i];
            std::vector<std::uint32_t>& card = image[w.module].words;
            if (card.size() < w.first + w.count) card.resize(w.first + w.count, 0u);
            std::copy(words, words + w.count, card.begin() + static_cast<std::ptrdiff_t>(w.first));
            words += w.count;
        }
        const std::span<const path::CoilWords> changed(all + from, s.end - from);
        from = s.end;
        if (!topology.NextImageJoinsTwoSources(image, changed)) continue;
        place_ = s.place;
        throw InternalException(kTwoSources, target_.cards.errors.formatMessage(kTwoSources));
    }
}
