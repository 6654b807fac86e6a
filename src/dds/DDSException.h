#pragma once
// Failures of DDS requests. A request whose replies do not arrive in time raises DDSTimeoutException.
#include <stdexcept>

class DDSException : public std::runtime_error {
public:
    explicit DDSException(const std::string& text) : std::runtime_error(text) {}
};

class DDSTimeoutException : public DDSException {
public:
    DDSTimeoutException() : DDSException("Timeout") {}
};
