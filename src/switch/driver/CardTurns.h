#pragma once
// The time one step of a call bound to a deadline gives each of its cards: a card's turn is an
// even share of what the step has left among the cards still to come (never under 100 ms, within
// the step), so a card that never answers spends its own share and no other card's, and a card
// that answers leaves its rest to the cards after it. Each exchange of a turn waits no longer than
// the turn has left.
#include <chrono>
#include <cstddef>

#include "link/device/LinkWaitLimit.h"
#include "link/errors/ErrorCode.h"

struct TarloClient;

class CardTurns {
public:
    using Clock = std::chrono::steady_clock;

    CardTurns(ClientManager& link, Clock::time_point end, std::size_t cards);

    // The next card's turn begins.
    void next();
    // One exchange with the card of the turn: 0, or the Tarlo failure it returns (what it raises
    // goes on). A Tarlo card that gave no answer in its turn owes its reply, which answers no later
    // request (tarloNoteGivenUp); a timed-out HTTP transfer goes with its connection, a late DDS
    // reply matches no later request.
    template <class Exchange> int exchange(Exchange&& step) {
        limit_.until(turnEnd_);
        return step();
    }

private:
    LinkWaitLimit limit_;
    Clock::time_point end_;
    Clock::time_point turnEnd_;
    std::size_t left_;
};

// Where a call has no deadline its exchanges run as they are.
template <class Exchange> int exchangeIn(CardTurns* turns, Exchange&& step) {
    return turns ? turns->exchange(step) : step();
}
