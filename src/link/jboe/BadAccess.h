#pragma once
// Misuse of a jboe::Object: a container operation on the wrong kind, a missing element or member
// (BadAccess), or a typed getter asked for another kind (BadConversion). Both carry a fixed-form text
// that the public method frame passes on to the user.
#include <cstddef>
#include <exception>
#include <string>

#include "link/jboe/ObjectType.h"

namespace jboe {

class BadAccess : public std::exception {
public:
    BadAccess(ObjectType actual, ObjectType wanted);
    BadAccess(std::size_t index, std::size_t length);
    explicit BadAccess(const std::string& key);

    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class BadConversion : public BadAccess {
public:
    BadConversion(ObjectType actual, ObjectType wanted) : BadAccess(actual, wanted) {}
};

} // namespace jboe
