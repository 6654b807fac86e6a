#include "platform/LibraryLoads.h"

#include "platform/ForkGuard.h"
#include "platform/Unload.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace libraryloads {

namespace {

// Long enough for an initialiser that does real work (reads files, starts threads, registers
// classes), short enough that a fork held up by a load that waits for the forking thread goes on.
constexpr std::chrono::seconds kForkWaitBound{1};

struct Load {
    std::uint64_t id;
    pthread_t thread;
    std::string path;
    bool cutByFork; // in a child: the parent's thread was inside this load at the fork
};

// Only forking threads wait on `ended`. The C library runs the prepare handlers of two forks side
// by side, so two of them may wait at once; each then holds the mutex from the end of its wait until
// it has forked, one after the other.
struct Loads {
    Loads() { forking::watchForks(); }
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<Load> underWay;
    std::uint64_t nextId = 1;
    bool forkCut = false;                 // the fork under way reached the wait's bound
    std::atomic<bool> anyHalfMade{false}; // set in a child only
    bool listsNothing() {
        std::lock_guard lock(mutex);
        return underWay.empty();
    }
};

Loads& loads() {
    static Loads* state = new Loads;
    return *state;
}
// Made while the library loads (see platform/ForkGuard.h).
[[maybe_unused]] const bool loadsMadeAtLoad = (loads(), true);
[[maybe_unused]] const bool loadsGoAtUnload = unload::deleteAtEnd(&loads());

thread_local int depth = 0; // this thread's loads, one inside another

} // namespace

// Each load is recorded, one inside another too: a child forked once the wait's bound was reached
// refuses every library that was being made, the inner one as the outer.
UnderWay::UnderWay(const std::string& path) {
    Loads& state = loads();
    {
        std::lock_guard lock(state.mutex);
        id_ = state.nextId++;
        state.underWay.push_back({id_, pthread_self(), path, false});
    }
    ++depth;
}

UnderWay::~UnderWay() {
    --depth;
    Loads& state = loads();
    {
        std::lock_guard lock(state.mutex);
        std::erase_if(state.underWay, [this](const Load& load) { return load.id == id_; });
    }
    state.ended.notify_all();
}

bool halfMade(const std::string& path) {
    Loads& state = loads();
    if (!state.anyHalfMade.load(std::memory_order_acquire)) return false;
    std::lock_guard lock(state.mutex);
    return std::any_of(state.underWay.begin(), state.underWay.end(),
                       [&](const Load& load) { return load.cutByFork && load.path == path; });
}

void waitBeforeFork() {
    Loads& state = loads();
    std::unique_lock lock(state.mutex);
    state.forkCut = false;
    if (depth == 0) {
        // Another thread's load: its library is whole once it has ended. Loads that begin during
        // the wait are waited for too; once it ends, none begins until the fork is done.
        state.forkCut = !state.ended.wait_for(lock, kForkWaitBound, [&] {
            return std::all_of(state.underWay.begin(), state.underWay.end(),
                               [](const Load& load) { return load.cutByFork; });
        });
    }
    // A fork made inside this thread's own load waits for no other: the other threads' loads wait
    // for the loader's lock that this thread holds, before their libraries are mapped.
    lock.release(); // held until the fork is done
}

void afterForkInParent() {
    loads().mutex.unlock();
}

// Only the forking thread goes on here: its own loads go on, the others' do not. Those cut by the
// wait's bound are kept as records of half-made libraries (nothing is allocated in a fork handler).
void afterForkInChild() {
    Loads& state = loads();
    const pthread_t self = pthread_self();
    bool any = state.anyHalfMade.load(std::memory_order_relaxed);
    std::erase_if(state.underWay, [&](Load& load) {
        if (pthread_equal(load.thread, self) || load.cutByFork) return false;
        if (!state.forkCut) return true;
        load.cutByFork = true;
        any = true;
        return false;
    });
    state.anyHalfMade.store(any, std::memory_order_release);
    state.mutex.unlock();
}

} // namespace libraryloads
