#pragma once
// The session's error object: message texts of every driver code with their inserts, the raising of
// the outward exception (after the error line went to the call log), and the two error queues.
#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "link/errors/ErrorCode.h"
#include "link/errors/InternalException.h"

class FunctionLogger;

struct ErrorEntry {
    ErrorCode code;
    std::string message;
};

class ErrorManager {
public:
    // callLog: where raised errors are written (may be null: nothing is written). Not owned.
    explicit ErrorManager(FunctionLogger* callLog = nullptr);
    ~ErrorManager();
    ErrorManager(const ErrorManager&) = delete;
    ErrorManager& operator=(const ErrorManager&) = delete;

    void setCallLog(FunctionLogger* callLog) { callLog_ = callLog; }

    // The message text of the code with up to five "%s" inserts filled in. Never fails.
    std::string formatMessage(ErrorCode code, const std::string& a1 = {}, const std::string& a2 = {},
                              const std::string& a3 = {}, const std::string& a4 = {},
                              const std::string& a5 = {}) const;

    // Logs and raises Wardek::ZeltoException with the formatted text.
    [[noreturn]] void throwFormatted(ErrorCode code, const std::string& a1 = {}, const std::string& a2 = {},
                                     const std::string& a3 = {}, const std::string& a4 = {},
                                     const std::string& a5 = {});
    // Writes "Error:  " / "Warning:  " and the text to the call log, then raises it outward.
    [[noreturn]] void throwException(InternalException e);
    // The call log's line of an error or a warning, without its line end.
    static std::string logLine(ErrorCode code, const std::string& message);

    // Registers a text for a code that has none yet; an existing text stays.
    void addMessage(ErrorCode code, const std::string& text);

    // 0 when no background error is queued; otherwise raises 0x80044011.
    ErrorCode checkAsyncErrors();
    // The oldest queued error (error queue first), or 0 with "Success".
    void popError(ErrorCode& code, std::string& message);
    void clearErrors();

private:
    void loadCommonMessages();
    void loadDriverMessages();

    // The size of threadErrors_ after each change under the mutex: the check that closes every public
    // call reads it without taking the lock.
    void countThreadErrors() { threadErrorCount_.store(threadErrors_.size(), std::memory_order_release); }

    std::mutex mutex_;
    std::vector<ErrorEntry> threadErrors_;
    std::atomic<std::size_t> threadErrorCount_{0};
    std::vector<ErrorEntry> errors_;
    FunctionLogger* callLog_;
    std::map<ErrorCode, std::string> commonMessages_;
    std::map<ErrorCode, std::string> driverMessages_;
};
