#pragma once
// The two failures of the object-value model that the method frame maps: a value used as a kind it
// is not (BadAccess), and a typed read of another kind (BadConversion). Only what the frame needs:
// their what() text and that BadConversion is a BadAccess. The value model owns these types; this
// header goes away once its own definitions are in the tree.
#include <stdexcept>
#include <string>

namespace jboe {

class BadAccess : public std::runtime_error {
public:
    explicit BadAccess(const std::string& text) : std::runtime_error(text) {}
};

class BadConversion : public BadAccess {
public:
    explicit BadConversion(const std::string& text) : BadAccess(text) {}
};

} // namespace jboe
