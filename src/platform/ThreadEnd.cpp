#include "platform/ThreadEnd.h"

#include <pthread.h>

#include <atomic>
#include <utility>

namespace threadend {
namespace {

constinit std::atomic<EndStep> steps[PartCount] = {};

// The parts the thread asked for since its end steps last ran; trivially destructible, so it is
// there for every destructor of the thread.
thread_local constinit unsigned watched = 0;

// Set once the thread's first round of key destructors has begun.
thread_local constinit bool ending = false;

// Any value but null makes the C library run the destructor.
char marker;

void arm();

// The end steps run one round late: in the round where the thread's ending begins, the program's
// own destructors still find what the thread left (an error it did not read, a session lock it
// holds, the session it used last), whichever key the C library reaches first. Setting the key
// again asks for the next round.
void threadEnded(void*) {
    if (!ending) {
        ending = true;
        arm();
        return;
    }
    const unsigned parts = std::exchange(watched, 0u);
    for (unsigned part = 0; part < PartCount; ++part) {
        if ((parts & (1u << part)) == 0) continue;
        if (const EndStep step = steps[part].load(std::memory_order_acquire)) step();
    }
}

// Never destroyed: a thread may end while the process runs its static destructors.
class Key {
public:
    Key() { live_ = pthread_key_create(&key_, threadEnded) == 0; }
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

Key& key() {
    static Key* const made = new Key;
    return *made;
}

// Made while the library loads (see platform/ForkGuard.h), and closed as it is unloaded or the
// process exits, whichever comes first.
struct CloseAtUnload {
    CloseAtUnload() { key(); }
    ~CloseAtUnload() { key().close(); }
} closeAtUnload;

void arm() {
    key().arm();
}

} // namespace

void onEnd(Part part, EndStep step) {
    steps[part].store(step, std::memory_order_release);
}

void watch(Part part) {
    const unsigned bit = 1u << part;
    if ((watched & bit) != 0) return;
    const bool armed = watched != 0;
    watched |= bit;
    if (!armed) arm();
}

void close() {
    key().close();
}

} // namespace threadend
