#include "platform/ThreadCancellation.h"

#include "platform/StopLine.h"

#include "platform/CallEntry.h"

namespace cancellation {

namespace detail {

thread_local constinit ThreadState state;

// Out of line where the step has a handler (under the address sanitizer, see actingStep): a frame
// with a handler must not run while the thread may be cancelled asynchronously (see
// platform/CallEntry.h), and this one runs only where the thread is deferred or alone.
void actOnPendingOutOfLine() {
    actOnPending();
}

// begin runs on an asynchronous thread until its type goes deferred, and end from the moment the
// type comes back: like an exported function's own frame (platform/CallEntry.h), each must have
// nothing to unwind, in the thread sanitizer's build too, whose instrumented functions get a cleanup
// for the unwinding. They touch only the thread's own state, which no other thread can race on.
#define ZELTO_ASYNCHRONOUS_EDGE __attribute__((no_sanitize("thread")))

// The type goes deferred first, so that from here on nothing acts but at a point: neither an
// asynchronous cancellation between the steps below nor one in a frame of the call that follows.
// Then a pending cancellation acts, for a call, and cancellation goes off. The type of a thread that
// had cancellation off is given back as well.
ZELTO_ASYNCHRONOUS_EDGE void begin(ThreadState& s, bool actFirst) {
    int type = PTHREAD_CANCEL_DEFERRED;
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &type);
    if (actFirst) actOnPendingOutOfLine();
    int before = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &before);
    s.held = true;
    s.enabled = before == PTHREAD_CANCEL_ENABLE;
    s.asynchronous = type == PTHREAD_CANCEL_ASYNCHRONOUS || s.owedAsynchronous;
    s.owedAsynchronous = false;
}

// Enabling a deferred thread acts on nothing. The asynchronous type is given back by the one call
// of the C library that, acting on a pending cancellation, ends the thread as cancelled (its result
// PTHREAD_CANCELED); turning the state on while the type is asynchronous would end it with none.
// In a destructor, where acting ends the process, the type of a thread that can be cancelled stays
// deferred, owed to the next hold; one that had cancellation off gets it back at once, as nothing
// can act on it.
ZELTO_ASYNCHRONOUS_EDGE void end(ThreadState& s, bool inDestructor) {
    s.held = false;
    if (s.enabled) pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    if (!s.asynchronous) return;
    s.asynchronous = false;
    if (inDestructor && s.enabled) {
        s.owedAsynchronous = true;
    } else {
        pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    }
}

} // namespace detail

bool cancellable() {
    const detail::ThreadState& s = detail::state;
    return s.depth > 0 && s.held && s.enabled && s.uninterrupted == 0;
}

// The window is closed again on every way out, the unwinding of the cancellation it let in too.
CancellationWindow::CancellationWindow() {
    if (!cancellable()) return;
    open_ = true;
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
}

CancellationWindow::~CancellationWindow() {
    if (open_) pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
}

void cancellationPoint() {
    if (!cancellable()) return;
    const CancellationWindow window;
    detail::actOnPending();
}

void longWaitStep() {
    if (!detail::state.stopOnly) cancellationPoint();
    if (const StopLine* stop = detail::state.stop; stop != nullptr && stop->pulled()) throw WaitStopped{};
}

} // namespace cancellation
