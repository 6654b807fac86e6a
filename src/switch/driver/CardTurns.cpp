#include "switch/driver/CardTurns.h"

#include <algorithm>

CardTurns::CardTurns(ClientManager& link, Clock::time_point end, std::size_t cards)
    : limit_(link), end_(end), turnEnd_(end), left_(cards) {}

namespace {

// However many cards share a step, a card's turn is no shorter than this (within the step): enough
// for a card on a busy network to answer, short beside the step, so that one silent card still
// leaves the others most of it.
constexpr std::chrono::milliseconds kShortestTurn{100};

} // namespace

void CardTurns::next() {
    const Clock::time_point now = Clock::now();
    if (left_ > 1 && end_ > now) {
        const Clock::duration share = (end_ - now) / static_cast<Clock::rep>(left_);
        turnEnd_ = std::min(end_, now + std::max<Clock::duration>(share, kShortestTurn));
    } else {
        turnEnd_ = end_;
    }
    if (left_ > 0) --left_;
}
