#pragma once
// The error record of a session (or of VI_NULL) as the C face gives it: the code and the whole text.
// Reading it clears it.
#include <string>
#include <utility>

#include "ZeltoSwitch.h"

namespace ivictest {

inline std::pair<ViStatus, std::string> lastError(ViSession vi) {
    ViStatus code = 0;
    char text[512] = "";
    ZeltoSwitch_GetError(vi, &code, sizeof text, text);
    return {code, text};
}

} // namespace ivictest
