#include "switch/scan/ScanQuestion.h"

#include <algorithm>

#include "link/device/LinkWaitLimit.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/tarlo/TarloClient.h"
#include "link/tarlo/TarloMessage.h"
#include "link/tarlo/TarloRound.h"
#include "link/tarlo/TarloStatus.h"
#include "platform/StopLine.h"
#include "platform/ThreadCancellation.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kQueryScanning = 0x7FFF001A;

std::int64_t msLeft(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

} // namespace

ErrorCode sendScanningQuestion(TarloClient* client, int node) {
    const int sent = tarloSendCommand(client, node, kQueryScanning, "");
    if (sent < 0) return sent;
    return sent == 0 ? 0 : TARLO_ARGUMENT_MISMATCH;
}

ErrorCode readScanningAnswer(TarloClient* client, int node, bool& scanning, bool& answered) {
    TarloRoundNode reply{node};
    reply.result = tarloReceiveReply(client, &node, ~kQueryScanning, "%4 %1", &reply.status, &reply.flag);
    answered = reply.answered();
    return scanningAnswerOf(reply, scanning);
}

ErrorCode scanningAnswerOf(const TarloRoundNode& reply, bool& scanning) {
    if (reply.result < 0) return reply.result;
    if (reply.result != 0 && reply.result != 2) return TARLO_ARGUMENT_MISMATCH;
    if (reply.status != 0) return reply.status;
    scanning = reply.flag != 0;
    return 0;
}

std::vector<std::size_t> ScanAnswers::unanswered() const {
    std::vector<std::size_t> order;
    for (ScanAnswer kind : {ScanAnswer::NotAsked, ScanAnswer::NoAnswer})
        for (const CardAnswer& card : cards)
            if (card.answer == kind) order.push_back(card.position);
    return order;
}

ScanAnswers askCardsWithin(const ScanModules& cards, const std::vector<std::size_t>& positions,
                           std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    ScanAnswers answers;
    const auto heard = [&](std::size_t k, bool scanning) {
        if (scanning) answers.scanning |= 1u << (k % 32);
        answers.cards.push_back({k, scanning ? ScanAnswer::Scanning : ScanAnswer::NotScanning, 0, nullptr});
    };
    const auto nothing = [&](std::size_t k, ScanAnswer why) {
        answers.cards.push_back({k, why, 0, nullptr});
    };
    std::vector<std::size_t> asked;
    std::vector<std::size_t> objectCards;
    for (std::size_t k : positions)
        if (k < cards.modules.size())
            (cards.modules[k].transport == kTransportTarlo ? asked : objectCards).push_back(k);

    TarloClient* client = asked.empty() ? nullptr : cards.tarlo();
    LinkWaitLimit wait(cards.link);
    // Every Tarlo question leaves before anything is awaited, so that each card's reply is on its
    // way while the others are asked; the replies are then read as they come, so that a silent card
    // on a host's shared connection hides no other card's answer.
    std::vector<TarloRoundNode> replies;
    for (std::size_t k : asked)
        replies.push_back({cards.modules[k].tarloNode});
    TarloRound round(client, kQueryScanning, replies);
    if (client) {
        wait.until(deadline);
        round.send();
    }
    // Object-protocol cards are asked one after the other: those the time ran out before are listed
    // ahead of those that kept it waiting, so that a card that never answers cannot keep the next
    // ask from ever reaching the cards behind it.
    for (std::size_t k : objectCards) {
        const std::int64_t left = msLeft(deadline);
        if (left <= 0) {
            nothing(k, ScanAnswer::NotAsked);
            continue;
        }
        try {
            jboe::Object value;
            if (!cards.link.getValueWithin(cards.modules[k].path + "scan/scanning", value, left)) {
                nothing(k, ScanAnswer::NoAnswer);
                continue;
            }
            heard(k, value.asBool());
        } catch (const WaitStopped&) {
            // a stop for the session ended the question: the card it waited for gave no answer
            cards.checkOn(cards.modules[k], E_ZELTOSWITCH_TIMEOUT);
        } catch (...) {
            if (unwindingCancelledThread()) throw;
            answers.cards.push_back({k, ScanAnswer::CannotSay, 0, std::current_exception()});
        }
    }
    if (client) {
        wait.until(deadline);
        try {
            round.read("%4 %1", deadline);
        } catch (const WaitStopped&) {
            // a stop for the session ended the question: the first card still awaited gave no answer
            for (std::size_t i = 0; i < replies.size(); ++i)
                if (!replies[i].answered()) cards.checkOn(cards.modules[asked[i]], E_ZELTOSWITCH_TIMEOUT);
            throw;
        }
    }
    for (std::size_t i = 0; client && i < replies.size(); ++i) {
        const std::size_t k = asked[i];
        bool scanning = false;
        const ErrorCode e = scanningAnswerOf(replies[i], scanning);
        if (replies[i].result == TARLO_TIMEOUT)
            nothing(k, ScanAnswer::NoAnswer);
        else if (!replies[i].answered())
            // the link to the card failed (its host gone): no answer to wait for, a failure to name
            answers.cards.push_back({k, ScanAnswer::CannotSay, replies[i].result, nullptr});
        else if (e != 0)
            answers.cards.push_back({k, ScanAnswer::CannotSay, e, nullptr});
        else
            heard(k, scanning);
    }
    return answers;
}
