#include "platform/ThreadEnd.h"

#include "platform/StayLoaded.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <utility>

namespace threadend {
namespace {

constinit std::atomic<EndStep> steps[PartCount] = {};

// The parts the thread asked for since its end steps last ran; trivially destructible, so it is
// there for every destructor of the thread.
thread_local constinit unsigned watched = 0;

// Any value but null makes the C library run the destructor.
char marker;

[[gnu::noinline]] void runSteps() {
    const unsigned parts = std::exchange(watched, 0u);
    for (unsigned part = 0; part < PartCount; ++part) {
        if ((parts & (1u << part)) == 0) continue;
        if (const EndStep step = steps[part].load(std::memory_order_acquire)) step();
    }
}

// Held for reading by each thread's end steps while they run, and taken for writing by an unload
// once the key is closed and `stepsOver` set: the library's code stays mapped until every end step
// under way has left it. The read hold is given back by a tail call, so that the thread returns
// from the C library straight to its caller, never into code of the library that may be unmapped
// by then. A thread that comes later (the C library may still be about to call the destructor as
// the key is closed) runs nothing.
constinit pthread_rwlock_t stepsUnderWay = PTHREAD_RWLOCK_INITIALIZER;
constinit std::atomic<bool> stepsOver{false};

// The unoptimised builds (the sanitizers') make the tail call too, and the thread sanitizer's hook
// at the function's exit would follow the call: the steps themselves are watched (not inlined here),
// and the C library's calls are watched where they are.
#if defined(__GNUC__) && !defined(__clang__)
#define ZELTO_TAIL_CALLS_MADE [[gnu::optimize("O2"), gnu::no_sanitize("thread")]]
#else
#define ZELTO_TAIL_CALLS_MADE
#endif

ZELTO_TAIL_CALLS_MADE void threadEnded(void*) {
    if (pthread_rwlock_tryrdlock(&stepsUnderWay) != 0) return;
    if (!stepsOver.load(std::memory_order_acquire)) runSteps();
    pthread_rwlock_unlock(&stepsUnderWay);
}

// Whether an end step may run a program's code; set before the first such step is armed.
constinit std::atomic<bool> programCodeAtEnd{false};

// Long enough for a program's release of an object to finish, short enough that an exit held up by
// one that waits for the exiting thread goes on.
constexpr time_t kProgramCodeWaitSeconds = 1;

// In each round the C library runs the destructors of a thread's keys in the order of their slots,
// and a key set during the round is seen in that round when its slot comes later. The driver's key
// takes a slot above those the process's other keys take (the C library hands out the lowest free
// slot), so its destructor runs last in every round: the program's destructors of the round have
// found everything as the thread left it, and what one of them makes, in any round, the last one
// included, is given back at the end of that round. The slots below are taken only while the key is
// made, and only up to kSlot, so that a key made meanwhile by another thread still finds one free.
constexpr pthread_key_t kSlot = 512;

// Trivially destructible and made without the heap: a thread may end while the process runs its
// static destructors.
class Key {
public:
    void open() {
        pthread_key_t below[kSlot];
        unsigned taken = 0;
        pthread_key_t key{};
        bool made = pthread_key_create(&key, threadEnded) == 0;
        while (made && key < kSlot && taken < kSlot) {
            below[taken++] = key;
            made = pthread_key_create(&key, threadEnded) == 0;
        }
        // Out of slots: the highest one taken serves.
        if (!made && taken > 0) key = below[--taken], made = true;
        while (taken > 0)
            pthread_key_delete(below[--taken]);
        key_ = key;
        live_.store(made, std::memory_order_release);
    }
    void arm() {
        if (live_.load(std::memory_order_acquire)) pthread_setspecific(key_, &marker);
    }
    void close() {
        if (live_.exchange(false)) pthread_key_delete(key_);
    }

private:
    pthread_key_t key_{};
    std::atomic<bool> live_{false};
};

constinit Key key;

Key& openKey() {
    static const bool opened [[maybe_unused]] = (key.open(), true);
    return key;
}

// Made while the library loads (see platform/ForkGuard.h), and closed as it is unloaded or the
// process exits, whichever comes first.
struct CloseAtUnload {
    CloseAtUnload() { openKey(); }
    ~CloseAtUnload() { key.close(); }
} closeAtUnload;

} // namespace

void onEnd(Part part, EndStep step) {
    steps[part].store(step, std::memory_order_release);
}

void watch(Part part) {
    const unsigned bit = 1u << part;
    if ((watched & bit) != 0) return;
    const bool armed = watched != 0;
    watched |= bit;
    if (!armed) openKey().arm();
}

void endThisThread() {
    runSteps();
}

void close() {
    key.close();
}

void willRunProgramCode() {
    if (programCodeAtEnd.load(std::memory_order_acquire)) return;
    stayloaded::keep();
    programCodeAtEnd.store(true, std::memory_order_release);
}

// The wall clock's deadline (every sanitizer knows this wait): a clock set meanwhile changes only how
// long an exit waits for an end step that is slow.
// The lock is given back once taken: its memory goes with the library, and a copy loaded later at
// the same place starts with a free one.
void waitForEndSteps() {
    stepsOver.store(true, std::memory_order_release);
    if (!programCodeAtEnd.load(std::memory_order_acquire)) {
        pthread_rwlock_wrlock(&stepsUnderWay);
        pthread_rwlock_unlock(&stepsUnderWay);
        return;
    }
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += kProgramCodeWaitSeconds;
    if (pthread_rwlock_timedwrlock(&stepsUnderWay, &until) == 0) pthread_rwlock_unlock(&stepsUnderWay);
}

} // namespace threadend
