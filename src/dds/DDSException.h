#pragma once
// Failures of the DDS messaging layer. The device link catches them and turns them into driver
// errors: a remote one through the device's code and texts, a time-out as 0x80044003, any other
// with its message kept.
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

class DDSException : public std::exception {
public:
    explicit DDSException(std::string message, std::int32_t code = 0)
        : message_(std::move(message)), code_(code) {}
    const char* what() const noexcept override { return message_.c_str(); }
    std::int32_t code() const noexcept { return code_; }

private:
    std::string message_;
    std::int32_t code_;
};

// A failure a node reported for one value: its errorCode and errorMessage.
class DDSRemoteException : public DDSException {
public:
    DDSRemoteException(std::string message, std::int32_t code) : DDSException(std::move(message), code) {}
};

// The replies of an exchange did not all arrive within its time budget.
class DDSTimeoutException : public DDSException {
public:
    DDSTimeoutException() : DDSException("Timeout", -1) {}
};

// A reply value of a kind that has no object value.
class DDSTypeException : public DDSException {
public:
    explicit DDSTypeException(std::string message) : DDSException(std::move(message), 0) {}
};
