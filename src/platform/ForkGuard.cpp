#include "platform/ForkGuard.h"

#include "platform/LibraryLoads.h"

#include <pthread.h>
#include <sys/mman.h>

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

// The number plus one of the last process of this line of forks that noted its own (0 before the
// first did), copied into each child as it stands.
constinit std::atomic<std::uint32_t> lastNoted{0};

// Whether the kernel zeroes the process page in a child (Linux 4.14 on): unknown until the first
// process of the line looks, and inherited by its children.
enum Wipe : int { NotAsked, Wiped, NotWiped };
constinit std::atomic<int> wipe{NotAsked};

// Runs first among the child handlers the driver registers: where the kernel kept the page, its
// number is taken back, so that the child notes a new one before any handler of the driver looks
// at what the parent made.
void giveBackInChild() {
    giveMutexesBack();
    if (wipe.load(std::memory_order_relaxed) != Wiped)
        detail::processPage.numberPlusOne.store(0, std::memory_order_relaxed);
    libraryloads::afterForkInChild();
}

} // namespace

namespace detail {

constinit ProcessPage processPage{};

// A thread that looks meanwhile notes the same number.
std::uint32_t noteThisProcess() {
    if (wipe.load(std::memory_order_acquire) == NotAsked)
        wipe.store(madvise(&processPage, sizeof processPage, MADV_WIPEONFORK) == 0 ? Wiped : NotWiped,
                   std::memory_order_release);
    std::uint32_t mark = 0;
    const std::uint32_t mine = lastNoted.load(std::memory_order_acquire) + 1;
    if (!processPage.numberPlusOne.compare_exchange_strong(mark, mine, std::memory_order_acq_rel))
        return mark - 1;
    lastNoted.store(mine, std::memory_order_release);
    return mine - 1;
}

} // namespace detail

// libcurl has no fork handlers of its own: the driver makes the calls that take libcurl's global
// spin lock only under this mutex (link/http/CurlGlobal.h). Constant-initialised, so that libcurl's
// initialisation may take it while the library loads.
std::mutex& curlGlobalMutex() {
    static constinit std::mutex mutex;
    return mutex;
}

void makeTables() {
    generation();
    inForkOrder();
}

void watchForks() {
    static const bool registered [[maybe_unused]] =
        pthread_atfork(takeAll, giveBackInParent, giveBackInChild) == 0;
}

} // namespace forking
