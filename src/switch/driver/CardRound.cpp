/*
 * Puts one request to a list of cards and gathers one reply per card. The cards are split by
 * transport into lists of indexes, through which each answer finds its place in the result. Tarlo
 * requests go out first, the object-protocol writes run next, and the Tarlo answers are read last,
 * so the Tarlo cards work while the others are served. Failures stay in the replies until a caller
 * uses CardReply::raise.
 */
#include "switch/driver/CardRound.h"

#include <algorithm>

#include "core/frame/CardFailure.h"
#include "link/device/ClientManager.h"
#include "link/device/LinkWaitLimit.h"
#include "link/errors/ErrorManager.h"
#include "link/jboe/Object.h"
#include "link/tarlo/TarloClient.h"
#include "link/tarlo/TarloRound.h"

namespace {

std::int64_t msLeft(CardRoundClock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - CardRoundClock::now()).count();
}

// A status reply carries the status alone, or nothing from a simulated client.
CardReply tarloReplyOf(const TarloRoundNode& node) {
    CardReply reply;
    reply.answered = node.answered();
    // A result of 0 or 1 leaves the node's status to decide; 2 or more is too many items for "%4".
    if (node.result < 0)
        reply.code = node.result;
    else if (node.result > 1)
        reply.code = TARLO_ARGUMENT_MISMATCH;
    else
        reply.code = node.status;
    return reply;
}

} // namespace

void CardReply::raise(const ModuleEntry& module, const ErrorManager& errors) const {
    if (failure) runForCard(module.slot, [&] { std::rethrow_exception(failure); });
    if (code != 0) raiseForCard(module.slot, code, errors.formatMessage(code));
}

CardRoundClock::time_point linkTimeOut() {
    return CardRoundClock::now() + std::chrono::hours(24);
}

std::vector<CardReply> sendToEveryCard(ClientManager& link, const std::vector<const ModuleEntry*>& cards,
                                       const CardRequest& request, CardRoundClock::time_point deadline) {
    std::vector<CardReply> replies(cards.size());
    std::vector<std::size_t> tarloCards;
    std::vector<std::size_t> objectCards;
    // Transports Tarlo, object, Tarlo give the lists {0, 2} and {1}.
    for (std::size_t i = 0; i < cards.size(); ++i)
        (cards[i]->transport == kTransportTarlo ? tarloCards : objectCards).push_back(i);

    std::vector<TarloRoundNode> nodes;
    for (std::size_t i : tarloCards)
        nodes.push_back({cards[i]->tarloNode});
    TarloClient* client = tarloCards.empty() ? nullptr : link.getTarloClient();
    LinkWaitLimit wait(link);
    // The round's results are read back from nodes below, so the list is complete before the round
    // is made.
    TarloRound round(client, request.tarloCommand, nodes);
    CardRoundClock::time_point tarloEnd = deadline;
    if (!tarloCards.empty()) {
        wait.until(deadline);
        // the round ends with the link's own time-out where the deadline lies further
        if (client)
            tarloEnd = std::min(deadline, CardRoundClock::now() +
                                              std::chrono::milliseconds(tarloBudgetMs(client->budget)));
        round.send();
    }
    if (!objectCards.empty()) {
        PathList paths;
        for (std::size_t i : objectCards)
            paths.push_back(cards[i]->path + request.key);
        // A deadline already passed still gives 1 ms, not zero or less; the 24 hours of
        // linkTimeOut are 86,400,000 ms, below the INT32_MAX cap.
        const std::int64_t left = std::max<std::int64_t>(msLeft(deadline), 1);
        const std::vector<ClientManager::PathOutcome> outcomes =
            link.putEachWithin(paths, jboe::Object(), std::min<std::int64_t>(left, INT32_MAX));
        for (std::size_t j = 0; j < objectCards.size(); ++j) {
            replies[objectCards[j]].answered = outcomes[j].answered;
            replies[objectCards[j]].failure = outcomes[j].failure;
        }
    }
    if (!tarloCards.empty()) {
        if (client) {
            // Set again after the object writes, now to tarloEnd, which may lie before the
            // deadline.
            wait.until(tarloEnd);
            round.read("%4", tarloEnd);
        } else {
            for (TarloRoundNode& node : nodes)
                node.result = TARLO_BAD_HANDLE;
        }
        for (std::size_t j = 0; j < tarloCards.size(); ++j)
            replies[tarloCards[j]] = tarloReplyOf(nodes[j]);
    }
    return replies;
}
