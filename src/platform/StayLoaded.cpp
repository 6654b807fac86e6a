#include "platform/StayLoaded.h"

#include <dlfcn.h>

namespace stayloaded {

// The library names itself to the loader by the path it was loaded from, found from one of its own
// functions. The handle is never closed: it is the reference by which the library stays.
bool keep() {
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&keep), &self) == 0 || self.dli_fname == nullptr) return false;
    return dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

} // namespace stayloaded
