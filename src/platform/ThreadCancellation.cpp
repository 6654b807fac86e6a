#include "platform/ThreadCancellation.h"

namespace cancellation {

namespace detail {

thread_local constinit ThreadState state;

void begin(ThreadState& s, bool actFirst) {
    if (actFirst) actOnPending();
    int before = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &before);
    s.disabled = true;
    s.enabled = before == PTHREAD_CANCEL_ENABLE;
}

void end(ThreadState& s) {
    s.disabled = false;
    if (s.enabled) pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
}

} // namespace detail

bool cancellable() {
    const detail::ThreadState& s = detail::state;
    return s.depth > 0 && s.disabled && s.enabled && s.uninterrupted == 0;
}

// The window is closed again on every way out, the unwinding of the cancellation it let in too.
CancellationWindow::CancellationWindow() {
    if (!cancellable()) return;
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &type_);
    open_ = true;
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
#if defined(ZELTO_ASAN_CANCELLATION)
    __asan_handle_no_return(); // the wait in the window may not return
#endif
}

CancellationWindow::~CancellationWindow() {
    if (!open_) return;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    pthread_setcanceltype(type_, nullptr);
}

void cancellationPoint() {
    if (!cancellable()) return;
    CancellationWindow window;
    detail::actOnPending();
}

} // namespace cancellation
