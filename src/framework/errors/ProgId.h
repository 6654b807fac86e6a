#pragma once
// The registered ProgID of a class, which error reports name as their source.
#include <string>

#include "platform/Guid.h"

namespace framework {

// Empty when the class has no ProgID registered.
std::string ProgIdOfClass(const CLSID& clsid);

} // namespace framework
