#pragma once
// The exception that leaves the driver core: the driver code and the formatted message text.
#include <exception>
#include <string>
#include <utility>

#include "link/errors/ErrorCode.h"

namespace Wardek {

class ZeltoException : public std::exception {
public:
    ZeltoException(ErrorCode code, std::string text) : code_(code), text_(std::move(text)) {}

    ErrorCode code() const noexcept { return code_; }
    const std::string& text() const noexcept { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    ErrorCode code_;
    std::string text_;
};

} // namespace Wardek
