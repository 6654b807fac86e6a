// The error query: the driver's own queue first, then the cards' error queues, one entry per call,
// taking the cards in rotation so that one busy card cannot hide the others.
#include "core/capabilities/ImpZeltoInherentCapabilityUtility.h"
#include "core/session/ImpZeltoInherent.h"
#include "link/device/ClientManager.h"

namespace {

constexpr ErrorCode kUnexpectedResponse = errorCode(0x80047059);
constexpr std::size_t kInserts = 5;

// The code's text with up to five texts of "args"; without inserts when they cannot be read.
std::string entryMessage(const ErrorManager& errors, ErrorCode code, const jboe::Object& entry) {
    try {
        const jboe::Object& args = entry.at("args");
        std::string inserts[kInserts];
        for (std::size_t i = 0; i < kInserts && i < args.size(); ++i)
            inserts[i] = args.at(i).asStringRef();
        return errors.formatMessage(code, inserts[0], inserts[1], inserts[2], inserts[3], inserts[4]);
    } catch (const jboe::BadAccess&) {
        return errors.formatMessage(code);
    }
}

} // namespace

void ImpZeltoInherentCapabilityUtility::ErrorQueryWorker(std::int32_t& errorCode, std::string& errorMessage) {
    const ErrorManager& errors = core->errorManager();
    errorCode = 0;
    errorMessage = errors.formatMessage(0);
    core->errorManager().popError(errorCode, errorMessage);
    if (errorCode != 0) return;

    const std::lock_guard<std::mutex> lock(queueLock);
    ClientManager& link = *core->clientManager;
    const auto cardCount = static_cast<std::int32_t>(link.cardPaths.size());
    if (cardCount == 0) return;
    // A later session may connect fewer cards than the one that left the index.
    cardIndex %= cardCount;
    const std::int32_t start = cardIndex;
    std::string card;
    for (;;) {
        const std::string& path = link.cardPaths[static_cast<std::size_t>(cardIndex)];
        if (link.tarloCards.count(path) == 0) {
            jboe::Object count;
            link.getValue(path + "common/error_queue/count", count);
            if (static_cast<std::int32_t>(count.asInt64()) > 0) {
                card = path;
                break;
            }
        }
        NextCardIndex();
        if (cardIndex == start) return;
    }

    jboe::Object entry;
    link.getValue(card + "common/error_queue/next_entry", entry);
    NextCardIndex();
    try {
        errorCode = static_cast<std::int32_t>(entry.at("error_code").asInt64());
    } catch (const jboe::BadAccess&) {
        errorCode = kUnexpectedResponse;
        errorMessage = errors.formatMessage(kUnexpectedResponse);
        return;
    }
    errorMessage = entryMessage(errors, errorCode, entry);
}

void ImpZeltoInherentCapabilityUtility::NextCardIndex() {
    const auto cardCount = static_cast<std::int32_t>(core->clientManager->cardPaths.size());
    if (cardCount <= 1) return;
    ++cardIndex;
    if (cardIndex >= cardCount) cardIndex %= cardCount;
}
