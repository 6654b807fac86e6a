#pragma once
// The failure of the packet-streaming socket layer: a driver code and text, then a second code and
// text of the layer below.
#include <string>
#include <utility>

#include "link/errors/ZeltoStreamException.h"

struct ZeltoCardIOException : ZeltoStreamException {
    ZeltoCardIOException(ErrorCode c, std::string m, ErrorCode c2 = 0, std::string m2 = {})
        : ZeltoStreamException(c, std::move(m)), code2(c2), message2(std::move(m2)) {}
    ErrorCode code2;
    std::string message2;
};
