#include "platform/ForkGuard.h"

#include <pthread.h>

#include <array>

namespace forking {

namespace {

// A table not made yet is made here, by the forking thread: one that another thread is making
// meanwhile is waited for.
std::array<std::mutex*, 6> inForkOrder() {
    return {&registryStoreMutex(),  &classTableMutex(),   &searchDirectoryMutex(),
            &interfaceTableMutex(), &sessionTableMutex(), &timeZoneMutex()};
}

void takeAll() {
    for (std::mutex* mutex : inForkOrder())
        mutex->lock();
}

void giveAllBack() {
    const auto all = inForkOrder();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        (*it)->unlock();
}

// Runs first among the child handlers the driver registers: the number is new before any handler
// of the driver looks at what the parent made.
void startChild() {
    giveAllBack();
    detail::generation.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

namespace detail {
constinit std::atomic<std::uint32_t> generation{0};
} // namespace detail

void makeTables() {
    inForkOrder();
}

void watchForks() {
    static const bool registered [[maybe_unused]] = pthread_atfork(takeAll, giveAllBack, startChild) == 0;
}

} // namespace forking
