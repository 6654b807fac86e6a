#pragma once
// The failures of an object-protocol transfer. BadTransfer carries the distinct codes of the failed
// requests (libcurl result codes, HTTP statuses, socket errors, -1) and a message that lists them.
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace jboe {

// One request of a run that failed: its path, the code it failed with (a libcurl result or an HTTP
// status) and the system's error number of its connection, 0 when none is known.
struct FailedRequest {
    std::string path;
    int code = 0;
    int socketError = 0;
};

class BadTransfer : public std::runtime_error {
public:
    explicit BadTransfer(const std::string& text) : std::runtime_error(text) {}
    BadTransfer(const std::string& text, int code)
        : std::runtime_error(text + " (" + std::to_string(code) + ")"), codes_{code} {}
    BadTransfer(const std::string& text, const std::set<int>& codes)
        : std::runtime_error(withCodes(text, codes)), codes_(codes) {}
    // socketErrors: the system's error numbers (errno) of the connections that failed, which tell
    // a refusal from a host with no route.
    BadTransfer(const std::string& text, const std::set<int>& codes, const std::set<int>& socketErrors)
        : BadTransfer(text, codes) {
        socketErrors_ = socketErrors;
    }

    // The failed requests, in the order they completed, so that a caller can name each path with
    // its own failure.
    BadTransfer(const std::string& text, const std::set<int>& codes, const std::set<int>& socketErrors,
                std::vector<FailedRequest> failed)
        : BadTransfer(text, codes, socketErrors) {
        failed_ = std::move(failed);
    }

    const std::set<int>& codes() const noexcept { return codes_; }
    const std::set<int>& socketErrors() const noexcept { return socketErrors_; }
    const std::vector<FailedRequest>& failedRequests() const noexcept { return failed_; }

private:
    static std::string withCodes(const std::string& text, const std::set<int>& codes) {
        if (codes.empty()) return text;
        std::string out = text + " (";
        bool first = true;
        for (int code : codes) {
            if (!first) out += ", ";
            out += std::to_string(code);
            first = false;
        }
        return out + ")";
    }

    std::set<int> codes_;
    std::set<int> socketErrors_;
    std::vector<FailedRequest> failed_;
};

// Requests ended with a status other than 200 below 400, and nothing failed.
class CheckTransfer : public BadTransfer {
public:
    CheckTransfer(const std::string& text, const std::set<int>& codes) : BadTransfer(text, codes) {}
};

// An empty argument list, or an operation the session's kind of device link does not offer.
class EmptyTransfer : public BadTransfer {
public:
    explicit EmptyTransfer(const std::string& text) : BadTransfer(text) {}
};

} // namespace jboe
