#pragma once
// Why an open reached no card: for each host that failed to answer, the cause of its first failure,
// named for the user. An open that ends with no card adds them to "No modules initialized." as the
// driver adds an elaboration to a message: after the text, on a line of its own.
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "link/errors/ErrorCode.h"
#include "link/http/TransferExceptions.h"

class ErrorManager;

class UnreachedHosts {
public:
    // Notes the failure of a read on the host; a host keeps the cause it was first given.
    void record(const std::string& host, const std::exception& failure);
    // Notes a host whose name the resolver does not know, with that cause.
    void recordUnresolved(const std::string& host);
    void clear() { hosts_.clear(); }
    // The host gave its cards over Tarlo, or answered there that it holds none: nothing is said of
    // it, whatever its try over HTTP met.
    void answered(const std::string& host);
    // The host's try over Tarlo reached it and got no answer, for this cause: it names the host in
    // place of the cause of a try over HTTP that never met it. A host not noted stays unnoted.
    void noteSilence(const std::string& host, const std::string& cause);
    // Whether a name of this connect did not resolve.
    bool anyUnresolved() const;
    // Puts the hosts noted in the order of `order` (the hosts of a resource name as it names them);
    // a host not in it goes last.
    void putInOrder(const std::vector<std::string>& order);
    // Whether the host was noted with a failure that never met it: refused, silent, unresolved or
    // out of reach. A host that answered with a failure of its own did answer.
    bool answeredNothing(const std::string& host) const;
    // "host: cause" for each host noted, in order, joined by "; "; empty when none was noted.
    std::string elaboration() const;

    // Throws InternalException 0x80044051 "No modules initialized." with the elaboration, if any,
    // after "\r\n"; errors may be null.
    [[noreturn]] void raiseNoModules(const ErrorManager* errors) const;
    // Throws InternalException with the code and the elaboration, if any, after "\r\n".
    [[noreturn]] void raise(ErrorCode code, const ErrorManager* errors) const;
    // Throws InternalException with the code and, when the host answered nothing, the elaboration
    // after "\r\n"; a host that answered keeps the text alone. errors may be null.
    [[noreturn]] void raiseFor(ErrorCode code, const std::string& host, const ErrorManager* errors) const;
    // Throws InternalException 0x80044000 "hostname unreachable" with the elaboration, if any.
    [[noreturn]] void raiseUnresolved(const ErrorManager* errors) const;

private:
    struct Host {
        std::string host;
        std::string cause;
        bool answeredNothing;
        bool unresolved;
    };
    bool noted(const std::string& host) const;
    Host* find(const std::string& host);
    // The code's text with the insert, then the elaboration after "\r\n" when a host was noted.
    [[noreturn]] void raiseElaborated(ErrorCode code, const std::string& insert,
                                      const ErrorManager* errors) const;

    std::vector<Host> hosts_;
};

// The cause named for a host whose name the resolver does not know.
inline constexpr const char* kNameResolutionFailed = "name resolution failed";

// The cause a failed object-protocol read names: "connection refused", "no route to host",
// "time-out" (no answer within the transfer's time) or "name resolution failed"; any other failure
// is named by its own text.
std::string causeOfReadFailure(const std::exception& failure);

// The same for one request of a transfer that failed.
std::string causeOfFailedRequest(const jboe::FailedRequest& failed);

// The cause a Tarlo read that failed on a connected host names: "time-out" when the reply did not
// come within the budget, the text of the code otherwise. errors may be null.
std::string causeOfTarloFailure(int status, const ErrorManager* errors);
