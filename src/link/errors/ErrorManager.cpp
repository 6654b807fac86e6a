/*
 * Turns driver codes into message text, raises them outward and hands queued errors back one at a
 * time. The constructor loads the common and driver rows into maps, and formatMessage searches
 * those before the two status tables. throwFormatted goes through formatMessage to throwException,
 * which logs before it throws. The mutex guards the two queues and not the message maps, so
 * formatMessage can be called while it is held.
 */
#include "link/errors/ErrorManager.h"

#include <array>

#include "link/errors/MessageFormat.h"
#include "link/errors/MessageTables.h"
#include "link/errors/ZeltoException.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/log/FunctionLogger.h"

namespace {

constexpr ErrorCode kAsyncError = E_ZELTOSWITCH_ASYNC_ERROR;

// Null means no usable text: an entry with an empty text counts as missing, so the search goes on
// to the next table.
const char* findInMap(const std::map<ErrorCode, std::string>& map, ErrorCode code) {
    auto it = map.find(code);
    return it != map.end() && !it->second.empty() ? it->second.c_str() : nullptr;
}

const char* findInTable(const std::vector<messages::MessageRow>& rows, ErrorCode code) {
    for (const auto& row : rows)
        if (row.code == code && row.text[0] != '\0') return row.text;
    return nullptr;
}

} // namespace

ErrorManager::ErrorManager(FunctionLogger* callLog) : callLog_(callLog) {
    clearErrors();
    loadDriverMessages();
}

ErrorManager::~ErrorManager() {
    clearErrors();
}

void ErrorManager::loadCommonMessages() {
    // emplace keeps the first row of a code; a duplicate further down the table has no effect.
    for (const auto& row : messages::commonRows())
        commonMessages_.emplace(row.code, row.text);
}

void ErrorManager::loadDriverMessages() {
    loadCommonMessages();
    for (const auto& row : messages::driverRows())
        driverMessages_.emplace(row.code, row.text);
}

std::string ErrorManager::formatMessage(ErrorCode code, const std::string& a1, const std::string& a2,
                                        const std::string& a3, const std::string& a4,
                                        const std::string& a5) const {
    const char* text = findInMap(commonMessages_, code);
    if (!text) text = findInMap(driverMessages_, code);
    if (!text) text = findInTable(messages::deviceStatusRows(), code);
    if (!text) text = findInTable(messages::classStatusRows(), code);
    if (!text) text = messages::kUndefinedError;
    const std::array<std::string, 5> inserts{a1, a2, a3, a4, a5};
    return messages::fillInserts(text, inserts.data(), inserts.size());
}

void ErrorManager::throwFormatted(ErrorCode code, const std::string& a1, const std::string& a2,
                                  const std::string& a3, const std::string& a4, const std::string& a5) {
    throwException(InternalException(code, formatMessage(code, a1, a2, a3, a4, a5)));
}

void ErrorManager::throwException(InternalException e) {
    if (callLog_) {
        callLog_->writeLine(logLine(e.code, e.message));
        callLog_->flush();
    }
    throw Wardek::ZeltoException(e.code, std::move(e.message));
}

std::string ErrorManager::logLine(ErrorCode code, const std::string& message) {
    return (code < 0 ? "Error:  " : "Warning:  ") + message;
}

void ErrorManager::addMessage(ErrorCode code, const std::string& text) {
    commonMessages_.emplace(code, text);
}

ErrorCode ErrorManager::checkAsyncErrors() {
    if (threadErrorCount_.load(std::memory_order_acquire) == 0) return 0;
    std::lock_guard lock(mutex_);
    // The count was read without the lock and may be out of date by now, so the queue itself
    // decides.
    if (threadErrors_.empty()) return 0;
    // Raised directly, so nothing goes to the call log. The entries stay queued, and later checks
    // raise again until popError or clearErrors has emptied the queue.
    throw Wardek::ZeltoException(kAsyncError, formatMessage(kAsyncError));
}

void ErrorManager::popError(ErrorCode& code, std::string& message) {
    std::lock_guard lock(mutex_);
    for (auto* queue : {&errors_, &threadErrors_}) {
        if (!queue->empty()) {
            code = queue->front().code;
            message = queue->front().message;
            queue->erase(queue->begin());
            // The entry may have come from threadErrors_; without a new count checkAsyncErrors
            // would keep taking the lock for an empty queue.
            countThreadErrors();
            return;
        }
    }
    code = 0;
    message = formatMessage(0);
}

void ErrorManager::clearErrors() {
    std::lock_guard lock(mutex_);
    threadErrors_.clear();
    countThreadErrors();
    errors_.clear();
}
