#include "platform/Unload.h"

#include "platform/ThreadEnd.h"

#include <atomic>
#include <cstdlib>

namespace unload {
namespace {

std::atomic<bool> unloading{false};

// Destroyed among the static objects, first of all at an exit: the finaliser then knows it runs
// after them.
std::atomic<bool> staticsDestroyed{false};
struct MarkStaticsDestroyed {
    ~MarkStaticsDestroyed() { staticsDestroyed.store(true, std::memory_order_release); }
} markStaticsDestroyed;

// The tables to delete, registered while the library loads.
struct Table {
    void* made;
    void (*deleter)(void*);
};
constexpr int kTables = 8;
constinit Table tables[kTables] = {};
constinit int tableCount = 0;

// At an unload, before any static destructor: the unloading thread's own parts go while every table
// is whole (no key destructor will run the library's code for it), no end step runs from now on
// for the threads that end meanwhile, and those that other threads run already have ended.
[[gnu::destructor]] void beginUnload() {
    if (staticsDestroyed.load(std::memory_order_acquire)) return;
    unloading.store(true, std::memory_order_release);
    threadend::endThisThread();
    threadend::close();
    threadend::waitForEndSteps();
}

// At an unload, after every static destructor.
[[gnu::destructor(101)]] void endUnload() {
    if (!unloading.load(std::memory_order_acquire)) return;
    while (tableCount > 0) {
        const Table& table = tables[--tableCount];
        table.deleter(table.made);
    }
}

} // namespace

bool underway() {
    return unloading.load(std::memory_order_acquire);
}

void deleteAtEnd(void* table, void (*deleter)(void*)) {
    if (tableCount == kTables) std::abort(); // a table more than room was made for: a fault of the build
    tables[tableCount++] = Table{table, deleter};
}

} // namespace unload
