#include "platform/ForkGuard.h"

#include "platform/LibraryLoads.h"

#include <pthread.h>

#include <array>

namespace forking {

namespace {

// A table not made yet is made here, by the forking thread: one that another thread is making
// meanwhile is waited for.
std::array<std::mutex*, 7> inForkOrder() {
    return {&registryStoreMutex(), &classTableMutex(), &searchDirectoryMutex(), &interfaceTableMutex(),
            &sessionTableMutex(),  &timeZoneMutex(),   &curlGlobalMutex()};
}

// The loads under way first: a server's initialiser may take any of the mutexes.
void takeAll() {
    libraryloads::waitBeforeFork();
    for (std::mutex* mutex : inForkOrder())
        mutex->lock();
}

void giveMutexesBack() {
    const auto all = inForkOrder();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        (*it)->unlock();
}

void giveBackInParent() {
    giveMutexesBack();
    libraryloads::afterForkInParent();
}

// Runs first among the child handlers the driver registers: the number is new before any handler
// of the driver looks at what the parent made.
void giveBackInChild() {
    giveMutexesBack();
    detail::generation.fetch_add(1, std::memory_order_relaxed);
    libraryloads::afterForkInChild();
}

} // namespace

namespace detail {
constinit std::atomic<std::uint32_t> generation{0};
} // namespace detail

// libcurl has no fork handlers of its own: the driver makes the calls that take libcurl's global
// spin lock only under this mutex (link/http/CurlGlobal.h). Constant-initialised, so that libcurl's
// initialisation may take it while the library loads.
std::mutex& curlGlobalMutex() {
    static constinit std::mutex mutex;
    return mutex;
}

void makeTables() {
    inForkOrder();
}

void watchForks() {
    static const bool registered [[maybe_unused]] =
        pthread_atfork(takeAll, giveBackInParent, giveBackInChild) == 0;
}

} // namespace forking
