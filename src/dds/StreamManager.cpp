#include "dds/StreamManager.h"

#include <mutex>

#include <hdf5.h>
#include <jansson.h>
#include <tbb/scalable_allocator.h>

namespace {

// Once per process and before the first session exists: a value made under one allocator must be
// freed by the same one, so switching per session would free earlier values with the wrong one.
void prepareLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        json_set_alloc_funcs(scalable_malloc, scalable_free);
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    });
}

} // namespace

StreamManager::StreamManager(ErrorManager* errors, ClientManager* clientManager)
    : errors_(errors), clientManager_(clientManager) {
    prepareLibraries();
}

StreamManager::~StreamManager() = default;
