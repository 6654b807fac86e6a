#pragma once
// A wait on the cards that a stop pulled from another thread ends at once (Disable, an abort, a
// reset queue for the session behind the call that waits): the poll, the software trigger and the
// bounded question wait so, as the wait for a scan's end does. A stop's own waits are not ended by
// its own pull, and a cancellation of the thread still acts only once the call is done. An exchange
// the stop ended is answered as a card that gave no answer.
#include <optional>

#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "platform/StopLine.h"
#include "platform/ThreadCancellation.h"

class WaitBesideStop {
public:
    explicit WaitBesideStop(const StopLine& line) {
        if (!line.pulledHere()) wait_.emplace(&line, cancellation::LongWait::StopOnly{});
    }

private:
    std::optional<cancellation::LongWait> wait_;
};

// Runs one exchange with a card: its result, or the link's time-out when a stop ended it.
template <class Exchange> auto unlessStopped(Exchange&& exchange) -> decltype(exchange()) {
    try {
        return exchange();
    } catch (const WaitStopped&) {
        return E_ZELTOSWITCH_TIMEOUT;
    }
}
