// A list is judged on the images the cards will hold, not on its paths. A card plays its stream
// step by step, each step writing its range of coil words (as the compiler left them when it wrote
// the step) over whatever the card holds then; paths are the compiler's business alone. So the
// steps are played here the same way, from the image the cards hold before the scan (paths made
// before it, relays taken over or closed at relay level; external connections are in the graph),
// and each image is judged with the source rule.
//
// The cards of a set take a trigger one after another (a software trigger is sent card by card,
// and a card that does not take it stays where it was), each running its steps of the trigger on
// its own. So while a trigger is played each card may hold any of its images of that trigger,
// whatever the others hold: where a trigger changes one card, its steps are judged one after
// another as that card plays them; where it changes several, every combination of the cards'
// images is judged, walked so that each image differs from the one before in one card's words
// alone. That costs the product over those cards of their steps + 1 images, which is bounded.
//
// Inside the first pass the images are those the compiler's own makes were judged on, save what a
// release closes (a changeover's other throw). A list that runs again goes from its last image
// straight on with its first step, and a step then rewrites whole words (the first entry's word as
// the first entry left it) over what the end still holds: a join the first pass never held may
// appear there, and one its paths seem to make may not. After the second pass every word a step
// writes holds the value of its last write in the pass, as after the first, so a third pass
// repeats the second exactly: two passes judge a list that runs any number of times. The steps
// after a list's last trigger (the release of break before make) run at once on a card that ends
// there, within its last trigger, and with the next pass's first trigger on a card that goes on.
//
// Only Tarlo cards are given the pass count. An object-protocol card (over HTTP or DDS) is not
// told, and its form does not say whether it runs the list again: it is judged both ways, holding
// its end image while the Tarlo cards pass again, and passing again with them. A simulated card
// stands for either form and is judged as one that runs it again.
#include <algorithm>
#include <span>
#include <utility>

#include "link/errors/InternalException.h"
#include "switch/scan/ScanCompiler.h"

namespace {

constexpr ErrorCode kTwoSources = errorCode(0x8004200B);

// Of one trigger that changes several cards, the images judged at most: 4096 (two cards of up to
// 63 steps each, or twelve cards of one step each). A list past it is refused as one the
// judgement cannot vouch for.
constexpr std::size_t kMostImagesOfATrigger = 4096;

} // namespace

// The words each card gets from this step, exactly as writeScanStep sends them.
void ScanCompiler::recordWrites(std::int32_t count, bool sep, const Image& image) {
    const std::size_t trigger = triggers_;
    // A step with the sep flag ends its trigger's part of the list; a record of count + 1 empty
    // steps takes as many triggers.
    if (sep) triggers_ += count >= 0 ? static_cast<std::size_t>(count) + 1 : 1;
    if (count >= 0) return; // a run of empty steps writes nothing
    const std::size_t before = writes_.size();
    const std::size_t cards = std::min(image.size(), buffers_.size());
    for (std::size_t k = 0; k < cards; ++k) {
        const CoilStateBits& card = image[k];
        if (card.firstDirty < 0 || card.lastDirty >= static_cast<std::int32_t>(card.words.size())) continue;
        const auto first = static_cast<std::size_t>(card.firstDirty);
        const std::size_t n = static_cast<std::size_t>(card.lastDirty) - first + 1;
        // A trigger that writes more than one card is judged on their combinations.
        if (trigger != writingTrigger_) {
            writingTrigger_ = trigger;
            writingCard_ = k;
        } else if (k != writingCard_ && (mixedTriggers_.empty() || mixedTriggers_.back() != trigger)) {
            mixedTriggers_.push_back(trigger);
        }
        writes_.push_back({k, first, n});
        written_.insert(written_.end(), card.words.begin() + static_cast<std::ptrdiff_t>(first),
                        card.words.begin() + static_cast<std::ptrdiff_t>(first + n));
    }
    if (writes_.size() != before) steps_.push_back({writes_.size(), place_, trigger});
}

void ScanCompiler::judgeImages() {
    Image image = target_.images.commanded;
    if (!working_.empty()) coilStateAt(image, static_cast<std::int32_t>(working_.size()) - 1);
    if (steps_.empty() || !target_.topology.BeginImageRun(image)) return;
    wordsOf_.assign(1, 0);
    for (const path::CoilWords& w : writes_)
        wordsOf_.push_back(wordsOf_.back() + w.count);
    const std::size_t cards = target_.cards.modules.size();
    if (!settings_.wraps()) return judgeRun(image, std::vector<bool>(cards, false));
    std::vector<bool> wrapping;
    for (const ModuleEntry& module : target_.cards.modules)
        wrapping.push_back(target_.simulated || module.transport == kTransportTarlo);
    if (std::find(wrapping.begin(), wrapping.end(), false) != wrapping.end()) {
        // The cards that are not told hold their end while the others pass again ...
        Image held = image;
        judgeRun(held, wrapping);
        target_.topology.BeginImageRun(image);
    }
    // ... or pass again with them.
    judgeRun(image, std::vector<bool>(cards, true));
}

void ScanCompiler::judgeRun(Image& image, const std::vector<bool>& wrapping) {
    const auto wraps = [&](std::size_t module) { return module < wrapping.size() && wrapping[module]; };
    const auto ends = [&](std::size_t module) { return !wraps(module); };
    const auto every = [](std::size_t) { return true; };
    const std::size_t last = triggers_ == 0 ? 0 : triggers_ - 1;
    // The steps of each trigger, [from, to) of steps_, and after them the tail: the steps after the
    // last trigger's [tail, steps_.size()).
    std::size_t tail = steps_.size();
    while (tail > 0 && steps_[tail - 1].trigger > last)
        --tail;
    std::vector<Item>& items = items_;
    const auto add = [&](std::size_t from, std::size_t to, auto take) {
        for (std::size_t s = from; s < to; ++s)
            for (std::size_t i = s ? steps_[s - 1].end : 0; i < steps_[s].end; ++i) {
                const std::size_t module = writes_[i].module;
                if (!take(module)) continue;
                if (items.empty()) itemsModule_ = module;
                itemsMixed_ = itemsMixed_ || module != itemsModule_;
                items.push_back({i, steps_[s].place});
            }
    };
    const auto clear = [&] {
        items.clear();
        itemsMixed_ = false;
    };
    const std::size_t tailPlace = steps_.back().place;
    // A trigger of one card's writes, without a tail, is played as that card plays it, at once.
    const bool oneCard = target_.cards.modules.size() == 1;
    const auto direct = [&](std::size_t from, std::size_t to, auto take) {
        std::size_t i = from ? steps_[from - 1].end : 0;
        const std::uint32_t* words = written_.data() + wordsOf_[i];
        for (std::size_t s = from; s < to; ++s)
            for (; i < steps_[s].end; ++i) {
                const path::CoilWords& w = writes_[i];
                const std::uint32_t* these = std::exchange(words, words + w.count);
                if (!take(w.module)) continue;
                std::vector<std::uint32_t>& card = image[w.module].words;
                if (card.size() < w.first + w.count) card.resize(w.first + w.count, 0u);
                std::copy(these, these + w.count, card.begin() + static_cast<std::ptrdiff_t>(w.first));
                if (target_.topology.NextImageJoinsTwoSources(image, std::span(&w, 1)))
                    refuseAt(steps_[s].place);
            }
    };
    // One pass: each trigger's steps of the cards `take` takes; `before` the first trigger's
    // (the tail of the pass before on the cards that go on), `after` the last trigger's.
    const auto pass = [&](auto take, auto before, auto after) {
        bool lastSeen = false;
        clear();
        before();
        std::size_t mixed = 0; // the next of mixedTriggers_
        for (std::size_t s = 0; s < tail;) {
            const std::size_t trigger = steps_[s].trigger;
            std::size_t to = s;
            while (to < tail && steps_[to].trigger == trigger)
                ++to;
            while (mixed < mixedTriggers_.size() && mixedTriggers_[mixed] < trigger)
                ++mixed;
            const bool several = mixed < mixedTriggers_.size() && mixedTriggers_[mixed] == trigger;
            if (items.empty() && trigger != last && (oneCard || !several)) {
                direct(s, to, take);
                s = to;
                continue;
            }
            add(s, to, take);
            if (steps_[s].trigger == last) {
                lastSeen = true;
                after();
            }
            judgeTrigger(image, steps_[to - 1].place);
            clear();
            s = to;
        }
        if (!lastSeen) after();
        judgeTrigger(image, tailPlace);
        clear();
    };
    // The cards that go on play the tail with the next pass's first trigger: as its first steps
    // when that trigger has steps, else on their own.
    const auto again = [&](auto take) {
        pass(
            take,
            [&] {
                add(tail, steps_.size(), take);
                if (tail > 0 && steps_[0].trigger != 0) judgeTrigger(image, tailPlace), clear();
            },
            [&] { add(tail, steps_.size(), take); });
    };
    const bool none = std::find(wrapping.begin(), wrapping.end(), true) == wrapping.end();
    const bool all = std::find(wrapping.begin(), wrapping.end(), false) == wrapping.end();
    if (mixedTriggers_.empty() && (oneCard || tail == steps_.size())) {
        // Every trigger writes one card, and no tail meets another card's trigger: the steps are
        // judged one after another, as the cards play them.
        direct(0, tail, every);
        if (!all) direct(tail, steps_.size(), ends);
        if (none) return;
        if (all) {
            direct(tail, steps_.size(), every);
            direct(0, tail, every);
            direct(tail, steps_.size(), every);
        } else {
            direct(tail, steps_.size(), wraps);
            direct(0, tail, wraps);
            direct(tail, steps_.size(), wraps);
        }
        return;
    }
    if (all)
        pass(
            every, [] {}, [] {});
    else
        pass(
            every, [] {}, [&] { add(tail, steps_.size(), ends); });
    if (none) return;
    if (all)
        again(every);
    else
        again(wraps);
}

void ScanCompiler::judgeTrigger(Image& image, std::size_t place) {
    if (items_.empty()) return;
    if (!itemsMixed_) {
        // As the card plays them: one image a step.
        for (const Item& item : items_)
            playWrite(image, item.write, item.place);
        return;
    }
    judgeCombinations(image, place);
}

void ScanCompiler::playWrite(Image& image, std::size_t write, std::size_t place) {
    const path::CoilWords& w = writes_[write];
    std::vector<std::uint32_t>& card = image[w.module].words;
    if (card.size() < w.first + w.count) card.resize(w.first + w.count, 0u);
    const std::uint32_t* words = written_.data() + wordsOf_[write];
    std::copy(words, words + w.count, card.begin() + static_cast<std::ptrdiff_t>(w.first));
    if (target_.topology.NextImageJoinsTwoSources(image, std::span(&w, 1))) refuseAt(place);
}

void ScanCompiler::judgeCombinations(Image& image, std::size_t place) {
    // Each card's images of the trigger over the range of words its steps write, from the one it
    // holds before the trigger (0) to the one after its last step.
    struct Card {
        std::size_t module, first, count;
        std::vector<std::vector<std::uint32_t>> images;
        std::size_t at = 0;
        bool up = true;
    };
    std::vector<Card> cards;
    for (const Item& item : items_) {
        const path::CoilWords& w = writes_[item.write];
        auto it =
            std::find_if(cards.begin(), cards.end(), [&](const Card& c) { return c.module == w.module; });
        if (it == cards.end()) it = cards.insert(cards.end(), Card{w.module, w.first, w.count, {}});
        const std::size_t end = std::max(it->first + it->count, w.first + w.count);
        it->first = std::min(it->first, w.first);
        it->count = end - it->first;
    }
    std::size_t images = 1;
    for (Card& card : cards) {
        std::vector<std::uint32_t>& words = image[card.module].words;
        if (words.size() < card.first + card.count) words.resize(card.first + card.count, 0u);
        card.images.emplace_back(words.begin() + static_cast<std::ptrdiff_t>(card.first),
                                 words.begin() + static_cast<std::ptrdiff_t>(card.first + card.count));
    }
    for (const Item& item : items_) {
        const path::CoilWords& w = writes_[item.write];
        Card& card =
            *std::find_if(cards.begin(), cards.end(), [&](const Card& c) { return c.module == w.module; });
        std::vector<std::uint32_t> next = card.images.back();
        const std::uint32_t* words = written_.data() + wordsOf_[item.write];
        std::copy(words, words + w.count, next.begin() + static_cast<std::ptrdiff_t>(w.first - card.first));
        card.images.push_back(std::move(next));
    }
    for (const Card& card : cards) {
        images *= card.images.size();
        if (images > kMostImagesOfATrigger) {
            placeNote_ =
                "; its trigger changes more cards at once than the start can judge: give them entries "
                "of their own";
            refuseAt(place);
        }
    }
    // Walked in a reflected Gray order: each move takes one card one image on or back, so that each
    // image differs from the one before in that card's words alone.
    const auto show = [&](Card& card, std::size_t at) {
        card.at = at;
        const std::vector<std::uint32_t>& held = card.images[at];
        std::copy(held.begin(), held.end(),
                  image[card.module].words.begin() + static_cast<std::ptrdiff_t>(card.first));
    };
    for (;;) {
        std::size_t k = 0;
        while (k < cards.size() &&
               (cards[k].up ? cards[k].at + 1 == cards[k].images.size() : cards[k].at == 0))
            ++k;
        if (k == cards.size()) break;
        Card& card = cards[k];
        show(card, card.up ? card.at + 1 : card.at - 1);
        for (std::size_t j = 0; j < k; ++j)
            cards[j].up = !cards[j].up;
        const path::CoilWords changed{card.module, card.first, card.count};
        if (target_.topology.NextImageJoinsTwoSources(image, std::span(&changed, 1))) refuseAt(place);
    }
    // Every card then holds its image after the trigger, which the walk has judged already.
    std::vector<path::CoilWords> changed;
    for (Card& card : cards)
        if (card.at + 1 != card.images.size()) {
            show(card, card.images.size() - 1);
            changed.push_back({card.module, card.first, card.count});
        }
    if (!changed.empty() && target_.topology.NextImageJoinsTwoSources(image, changed)) refuseAt(place);
}

void ScanCompiler::refuseAt(std::size_t place) {
    place_ = place;
    throw InternalException(kTwoSources, target_.cards.errors.formatMessage(kTwoSources));
}
