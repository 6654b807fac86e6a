#pragma once
// The failures of an object-protocol transfer. BadTransfer carries the distinct codes of the failed
// requests (libcurl result codes, HTTP statuses, socket errors, -1) and a message that lists them.
#include <set>
#include <stdexcept>
#include <string>

namespace jboe {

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

    const std::set<int>& codes() const noexcept { return codes_; }
    const std::set<int>& socketErrors() const noexcept { return socketErrors_; }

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
