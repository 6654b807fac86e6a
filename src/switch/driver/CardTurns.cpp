#include "switch/driver/CardTurns.h"

#include "link/device/ClientManager.h"
#include "link/tarlo/TarloClient.h"
#include "link/tarlo/TarloStatus.h"

CardTurns::CardTurns(ClientManager& link, Clock::time_point end, std::size_t cards)
    : link_(link), limit_(link), end_(end), turnEnd_(end), left_(cards) {}

void CardTurns::next() {
    const Clock::time_point now = Clock::now();
    turnEnd_ = left_ > 1 && end_ > now ? now + (end_ - now) / static_cast<Clock::rep>(left_) : end_;
    if (left_ > 0) --left_;
}

void CardTurns::settle(const ModuleEntry& module, int outcome) {
    if (module.transport == kTransportTarlo && outcome == TARLO_TIMEOUT)
        tarloLeaveConnection(link_.getTarloClient(), module.tarloNode);
}
