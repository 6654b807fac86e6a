#pragma once
// The exception that leaves the driver core: the driver code and the formatted message text. It has
// no base class on purpose: the COM layer reads exactly these two fields, and no handler written for
// the standard exceptions may take it by accident on its way out.
#include <string>
#include <utility>

#include "link/errors/ErrorCode.h"
#include "link/errors/InternalException.h"

namespace Wardek {

class ZeltoException {
public:
    ZeltoException(ErrorCode code, std::string text) : code_(code), text_(std::move(text)) {}
    // Takes over the code and the text of a core error on its way out.
    explicit ZeltoException(InternalException&& e) : code_(e.code), text_(std::move(e.message)) {}
    explicit ZeltoException(const InternalException& e) : code_(e.code), text_(e.message) {}

    ErrorCode code() const noexcept { return code_; }
    const std::string& text() const noexcept { return text_; }
    // The text for code that reports any exception by its what(); not virtual.
    const char* what() const noexcept { return text_.c_str(); }

private:
    ErrorCode code_;
    std::string text_;
};

} // namespace Wardek
