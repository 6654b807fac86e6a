/*
 * Serves environment lookups, a per-thread last-error value and one process-wide folder string
 * guarded by a mutex. The folder's holder is built during static initialisation, and forking code
 * can reach its mutex through searchDirectoryMutex.
 */
#include "platform/Environment.h"

#include "platform/ForkGuard.h"
#include "platform/HResult.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
thread_local DWORD lastError = 0;

struct SearchDirectory {
    SearchDirectory() { forking::watchForks(); }
    std::mutex mutex;
    std::string folder;
};

SearchDirectory& searchDirectory() {
    static SearchDirectory instance;
    return instance;
}
// Made while the library loads (see platform/ForkGuard.h).
[[maybe_unused]] const bool searchDirectoryMadeAtLoad = (searchDirectory(), true);
} // namespace

std::mutex& forking::searchDirectoryMutex() {
    return searchDirectory().mutex;
}

DWORD GetLastError() {
    return lastError;
}
void SetLastError(DWORD error) {
    lastError = error;
}

DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD size) {
    const char* value = name != nullptr ? std::getenv(name) : nullptr;
    if (value == nullptr) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // An empty variable also returns 0, so the error value is what tells it from a missing one.
    SetLastError(ERROR_SUCCESS);
    const std::size_t length = std::strlen(value);
    // The size needed includes the terminator, the length copied does not: for "abc", size 3
    // returns 4 and copies nothing, while size 4 copies and returns 3.
    if (buffer == nullptr || length + 1 > size) return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, value, length + 1);
    return static_cast<DWORD>(length);
}

BOOL SetDllDirectoryA(const char* folder) {
    SearchDirectory& directory = searchDirectory();
    std::lock_guard lock(directory.mutex);
    directory.folder = folder != nullptr ? folder : "";
    return TRUE;
}

// Returns a copy made under the lock, so a later SetDllDirectoryA cannot change it.
std::string dllSearchDirectory() {
    SearchDirectory& directory = searchDirectory();
    std::lock_guard lock(directory.mutex);
    return directory.folder;
}
