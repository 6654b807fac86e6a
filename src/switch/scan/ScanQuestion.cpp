#include "switch/scan/ScanQuestion.h"

#include <algorithm>

#include "link/tarlo/TarloBudget.h"
#include "link/tarlo/TarloClient.h"
#include "link/tarlo/TarloMessage.h"
#include "link/tarlo/TarloStatus.h"
#include "link/tarlo/TarloTransport.h"
#include "platform/ThreadCancellation.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kQueryScanning = 0x7FFF001A;

std::int64_t msLeft(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

std::int64_t msOf(const TarloBudget& budget) {
    return std::int64_t{budget.seconds} * 1000 + budget.nanoseconds / 1000000;
}

// Every Tarlo wait of the question, connecting anew included, lasts no longer than its time has
// left (nor longer than the client's own time-out); the client's budget is put back afterwards.
class TarloWaitLimit {
public:
    explicit TarloWaitLimit(TarloClient* client) : client_(client) {
        if (client_) saved_ = client_->budget;
    }
    ~TarloWaitLimit() {
        if (client_) client_->budget = saved_;
    }
    TarloWaitLimit(const TarloWaitLimit&) = delete;
    TarloWaitLimit& operator=(const TarloWaitLimit&) = delete;

    void until(Clock::time_point deadline) {
        if (client_) client_->budget = tarloBudgetOfMs(std::min(msLeft(deadline), msOf(saved_)));
    }

private:
    TarloClient* client_;
    TarloBudget saved_{};
};

} // namespace

ErrorCode sendScanningQuestion(TarloClient* client, int node) {
    const int sent = tarloSendCommand(client, node, kQueryScanning, "");
    if (sent < 0) return sent;
    return sent == 0 ? 0 : TARLO_ARGUMENT_MISMATCH;
}

ErrorCode readScanningAnswer(TarloClient* client, int node, bool& scanning, bool& answered) {
    std::int32_t status = 0;
    std::uint8_t flag = 0;
    const int received = tarloReceiveReply(client, &node, ~kQueryScanning, "%4 %1", &status, &flag);
    answered = received >= 0;
    if (received < 0) return received;
    if (received != 0 && received != 2) return TARLO_ARGUMENT_MISMATCH;
    if (status != 0) return status;
    scanning = flag != 0;
    return 0;
}

ScanAnswers askCardsWithin(const ScanModules& cards, const std::vector<std::size_t>& positions,
                           std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    ScanAnswers answers;
    const auto scans = [&](std::size_t k) { answers.scanning |= 1u << (k % 32); };
    std::vector<std::size_t> asked;
    std::vector<std::size_t> objectCards;
    // Object-protocol cards are asked one after the other: those the time ran out before are listed
    // ahead of those that kept it waiting, so that a card that never answers cannot keep the next
    // ask from ever reaching the cards behind it.
    std::vector<std::size_t> notReached;
    for (std::size_t k : positions)
        if (k < cards.modules.size())
            (cards.modules[k].transport == kTransportTarlo ? asked : objectCards).push_back(k);

    TarloClient* client = asked.empty() ? nullptr : cards.tarlo();
    TarloWaitLimit wait(client);
    // Every Tarlo question leaves before anything is awaited, so that each card's reply is on its
    // way while the others are asked.
    if (client) {
        wait.until(deadline);
        std::erase_if(asked, [&](std::size_t k) {
            if (sendScanningQuestion(client, cards.modules[k].tarloNode) == 0) return false;
            answers.unanswered.push_back(k);
            return true;
        });
        tarloFlush(client);
    }
    for (std::size_t k : objectCards) {
        const std::int64_t left = msLeft(deadline);
        jboe::Object value;
        try {
            if (left <= 0) {
                notReached.push_back(k);
                continue;
            }
            if (!cards.link.getValueWithin(cards.modules[k].path + "scan/scanning", value, left)) {
                answers.unanswered.push_back(k);
                continue;
            }
            if (value.asBool()) scans(k);
        } catch (...) {
            if (unwindingCancelledThread()) throw;
            // A card that cannot say is taken as not scanning.
        }
    }
    for (std::size_t k : asked) {
        const int node = cards.modules[k].tarloNode;
        wait.until(deadline);
        bool scanning = false;
        bool answered = false;
        const ErrorCode e = readScanningAnswer(client, node, scanning, answered);
        if (!answered) {
            // The card serves its connection in order: left open, the request would hold every later
            // one behind it, and a reply that never comes would shift every later reply by one.
            tarloLeaveConnection(client, node);
            answers.unanswered.push_back(k);
            continue;
        }
        if (e == 0 && scanning) scans(k);
    }
    answers.unanswered.insert(answers.unanswered.begin(), notReached.begin(), notReached.end());
    return answers;
}
