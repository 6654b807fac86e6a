#include "platform/ThreadCancellation.h"

namespace cancellation {

namespace detail {

thread_local constinit ThreadState state;

// Cancellation goes off before the type is looked at, so that an asynchronous cancellation cannot
// act between the two. A thread that had it off already keeps its type: nothing can act on it.
void begin(ThreadState& s, bool actFirst) {
    if (actFirst) actOnPending();
    int before = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &before);
    s.held = true;
    s.enabled = before == PTHREAD_CANCEL_ENABLE;
    int type = PTHREAD_CANCEL_DEFERRED;
    if (s.enabled) pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &type);
    s.asynchronous = type == PTHREAD_CANCEL_ASYNCHRONOUS || (s.enabled && s.owedAsynchronous);
    s.owedAsynchronous = false;
}

// Enabling a deferred thread acts on nothing. The asynchronous type is given back by the one call
// of the C library that, acting on a pending cancellation, ends the thread as cancelled (its result
// PTHREAD_CANCELED); turning the state on while the type is asynchronous would end it with none.
// In a destructor, where acting ends the process, the type stays deferred, owed to the next hold.
void end(ThreadState& s, bool inDestructor) {
    s.held = false;
    if (!s.enabled) return;
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    if (!s.asynchronous) return;
    s.asynchronous = false;
    if (inDestructor) {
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

} // namespace cancellation
