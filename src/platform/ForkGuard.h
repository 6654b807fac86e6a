#pragma once
// The process-wide tables across fork(). Only the forking thread goes on in a child: a table's
// mutex that another thread of the parent held at the fork would stay held in the child for good,
// and the child's first open, look-up or close would wait for it. So a fork takes every table's
// mutex first, in one fixed order, and gives them back in the parent and in the child once it is
// done: the child starts with every table whole and free. The mutexes are held only for a table's
// own short step (none is held across a wait for another thread or another process, while a
// library loads or while a class object's code runs), so a fork waits at most for the steps under
// way, and the parent's calls take them as before. Before it takes them, a fork waits for the
// server libraries' loads under way (platform/LibraryLoads.h), so that a child finds each library
// whole or not loaded.
//
// Every other lock of the driver is one that no child can need held by its parent: the sessions'
// own locks and error records stay the parent's (see SessionLock), and a child makes its own;
// VI_NULL's record is the thread's own and has no lock; the COM module's object map is made at
// load and read without a lock; a child of a DDS user never reaches the DDS link's domain table.
// docs/threads.md lists each lock with its rule.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace forking {

namespace detail {
// This process's number plus one, 0 while it is not noted yet. It lives in a page of its own that
// the kernel hands a child zeroed, whatever made the child (MADV_WIPEONFORK): fork(), _Fork() and
// a bare fork or clone system call, which run no fork handlers, alike.
struct alignas(4096) ProcessPage {
    std::atomic<std::uint32_t> numberPlusOne;
};
extern constinit ProcessPage processPage;
std::uint32_t noteThisProcess();
} // namespace detail

// Which process of a line of forks this is: 0 in the process that loaded the library, one more in
// each child, however it was made. What a process opens carries the number it had, so that a child
// tells its parent's sessions from its own with one load and one compare, and no call of the C
// library (a child notes its number on its first look).
inline std::uint32_t generation() {
    const std::uint32_t mark = detail::processPage.numberPlusOne.load(std::memory_order_relaxed);
    if (mark == 0) [[unlikely]]
        return detail::noteThisProcess();
    return mark - 1;
}

// The mutexes, each in the file of its table, listed in the order a fork takes them. A thread that
// holds one of them takes none listed before it.
std::mutex&
registryStoreMutex(); // the registry's hives (not held while a call waits for the folder's file lock)
std::mutex& classTableMutex();      // registered class objects and the libraries opened for classes
std::mutex& searchDirectoryMutex(); // the folder libraries are looked for in first
std::mutex& interfaceTableMutex();  // the Global Interface Table
std::mutex& sessionTableMutex();    // the IVI sessions by handle
std::mutex& timeZoneMutex();        // the C library's local-time conversion (platform/LocalTime.h)
std::mutex& curlGlobalMutex();      // libcurl's own global lock (link/http/CurlGlobal.h)

// Makes every table listed above that is not made yet.
void makeTables();

// Registers the fork handlers once; every table calls it as it is made, and the library as it
// loads, so that no table is in use, or half made, before the handlers are there.
void watchForks();

// The same holds for a function-local static with a dynamic initialiser: it is made on its
// function's first call under a one-time guard, and a thread inside that first call at a fork would
// leave the guard "in progress" in the child for good, so that the child's first call waited for
// ever. So every such static of the library is made while the library loads, by a line beside its
// accessor (an accessor still makes its static on demand for an initialiser of another file that
// runs first), and the driver's method keys and interface slots are variables made at load.
// tests/statics/ checks the loaded library for any guard left unset.

} // namespace forking
