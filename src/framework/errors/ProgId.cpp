#include "framework/errors/ProgId.h"

namespace framework {

// Classes register their ProgIDs with the COM module; until a registry is there, none is known.
std::string ProgIdOfClass(const CLSID&) {
    return std::string();
}

} // namespace framework
