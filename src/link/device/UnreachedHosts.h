#pragma once
// Why an open reached no card: for each host that failed to answer, the cause of its first failure,
// named for the user. An open that ends with no card adds them to "No modules initialized." as the
// driver adds an elaboration to a message: after the text, on a line of its own.
#include <exception>
#include <string>
#include <utility>
#include <vector>

class ErrorManager;

class UnreachedHosts {
public:
    // Notes the failure of a read on the host; a host keeps the cause it was first given.
    void record(const std::string& host, const std::exception& failure);
    void clear() { hosts_.clear(); }
    // "host: cause" for each host noted, in order, joined by "; "; empty when none was noted.
    std::string elaboration() const;

    // Throws InternalException 0x80044051 "No modules initialized." with the elaboration, if any,
    // after "\r\n"; errors may be null.
    [[noreturn]] void raiseNoModules(const ErrorManager* errors) const;

private:
    std::vector<std::pair<std::string, std::string>> hosts_;
};

// The cause a failed object-protocol read names: "connection refused", "time-out" (no answer within
// the transfer's time) or "name resolution failed"; any other failure is named by its own text.
std::string causeOfReadFailure(const std::exception& failure);
