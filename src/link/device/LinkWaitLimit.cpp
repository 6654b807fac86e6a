/*
 * Narrows the link's two time limits for the life of one scope: the constructor saves them,
 * until() tightens them and the destructor writes them back.
 */
#include "link/device/LinkWaitLimit.h"

#include <algorithm>

#include "link/device/ClientManager.h"
#include "link/tarlo/TarloClient.h"

LinkWaitLimit::LinkWaitLimit(ClientManager& link)
    : link_(link), tarlo_(link.getTarloClient()), savedExchangeMs_(link.exchangeLimitMs()) {
    if (tarlo_) savedBudget_ = tarlo_->budget;
}

LinkWaitLimit::~LinkWaitLimit() {
    if (tarlo_) tarlo_->budget = savedBudget_;
    link_.setExchangeLimitMs(savedExchangeMs_);
}

void LinkWaitLimit::until(Clock::time_point deadline) {
    const std::int64_t left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Measured against the saved budget, not the current one, so a later call with a further
    // deadline can widen the wait again.
    if (tarlo_) tarlo_->budget = tarloBudgetOfMs(std::min(left, tarloBudgetMs(savedBudget_)));
    // An object-protocol limit of 0 would be none at all.
    if (savedExchangeMs_ > 0) link_.setExchangeLimitMs(std::clamp<std::int64_t>(left, 1, savedExchangeMs_));
}
