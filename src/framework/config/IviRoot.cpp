#include "framework/config/IviRoot.h"

namespace framework {

std::string IviStandardRootDir() {
    return std::string();
}

} // namespace framework
