#pragma once
// The error record of the packet-streaming side: a driver code and a message text, in the same order
// as InternalException. Its network-layer subclass adds a second code and text; the public core
// methods read only these two.
#include <string>
#include <utility>

#include "link/errors/ErrorCode.h"

struct ZeltoStreamException {
    ZeltoStreamException(ErrorCode c, std::string m) : code(c), message(std::move(m)) {}

    ErrorCode code;
    std::string message;
};
