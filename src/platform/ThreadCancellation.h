#pragma once
// Thread cancellation (pthread_cancel) inside the driver.
//
// The C library acts on a deferred cancellation at any of its cancellation points: a socket read,
// a write to the call log, a close() inside a destructor, another library's wait. Acted on there,
// it leaves a reply owed on a connection, a stream failed, a library's mutex held, or it ends the
// process when it unwinds out of a destructor. So every exported function, every COM method and
// every teardown holds cancellation off for its whole run (CancellationHold), and a cancellation
// acts only at points built for it, where nothing is half done:
//   - when an outermost call begins, before it does anything, and when it has ended;
//   - asleep in a lock's queue, before the lock is taken (CancellationWindow);
//   - between the steps of a long wait (cancellationPoint()), after a step's reply was read.
// Acted on, the cancellation unwinds the stack with an unwinding of the C library's own, running
// every destructor on the way, so that what the thread held is given back. Every handler of ours
// must let it pass: one that ends it makes the C library abort the process, and so does a
// `noexcept` on its way. A handler for every exception therefore starts with
//     } catch (...) {
//         if (unwindingCancelledThread()) throw;
// The unwinding carries no C++ exception object (catching it by its runtime's type would bind a
// reference to nothing), and it is the one unwinding that a handler sees without one.
#include <pthread.h>
#include <sys/single_threaded.h>

#include <exception>

inline bool unwindingCancelledThread() {
    return !std::current_exception();
}

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZELTO_ASAN_CANCELLATION 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define ZELTO_ASAN_CANCELLATION 1
#endif
#endif

namespace cancellation {

namespace detail {
// Lets a pending cancellation act. The address sanitizer does not follow the unwinding, which
// leaves the frames it passes without running their ends: their stack is cleared first, as before
// any other call that does not return.
inline void actOnPending() {
#if defined(ZELTO_ASAN_CANCELLATION)
    __asan_handle_no_return();
#endif
    pthread_testcancel();
}

struct ThreadState {
    unsigned depth = 0;   // holds on this thread's stack
    bool disabled = false; // the outermost hold turned cancellation off
    bool enabled = false;  // the thread's own state allowed cancellation when the hold began
    bool longWait = false; // a long wait may end here (LongWait)
    unsigned uninterrupted = 0; // uninterrupted holds on the stack: nothing acts inside them
};
extern thread_local constinit ThreadState state;
// The outermost hold of a thread in a process that runs several.
void begin(ThreadState& s, bool actFirst);
void end(ThreadState& s);
} // namespace detail

// Holds cancellation off from construction to destruction. The outermost hold of a call first
// lets a pending cancellation act (nothing has been done yet), then turns cancellation off; a
// nested hold only counts. An uninterrupted hold lets nothing act, at its edges or inside: for a
// teardown (a last release), which may run inside a destructor, and for the registry's writes
// under their file lock. In a process that runs a single thread no other thread can cancel this
// one during the call, so the hold leaves the thread's state alone there and costs a check.
class CancellationHold {
public:
    enum Kind { Call, Uninterrupted };
    [[gnu::always_inline]] explicit CancellationHold(Kind kind = Call) {
        detail::ThreadState& s = detail::state;
        if (s.depth == 0) {
            // A process that runs a single thread only looks for a cancellation it sent itself.
            if (__libc_single_threaded) {
                if (kind == Call) detail::actOnPending();
                s.disabled = false;
            } else {
                detail::begin(s, kind == Call);
            }
        }
        ++s.depth;
        if (kind == Uninterrupted) {
            ++s.uninterrupted;
            uninterrupted_ = true;
        }
    }
    [[gnu::always_inline]] ~CancellationHold() {
        if (!ended_) release();
    }
    // Ends the hold of a call that returns normally; the outermost one lets a cancellation that
    // came meanwhile act now, with the call complete. Not for destructors: the unwinding would
    // leave through their noexcept.
    [[gnu::always_inline]] void endCall() {
        ended_ = true;
        if (release()) detail::actOnPending();
    }
    CancellationHold(const CancellationHold&) = delete;
    CancellationHold& operator=(const CancellationHold&) = delete;

private:
    // Gives the hold back; true when it was the outermost one and had turned cancellation off.
    [[gnu::always_inline]] bool release() {
        detail::ThreadState& s = detail::state;
        if (uninterrupted_) --s.uninterrupted;
        if (--s.depth != 0 || !s.disabled) return false;
        detail::end(s);
        return true;
    }

    bool ended_ = false;
    bool uninterrupted_ = false;
};

// A scope where a held thread may be cancelled as its own state allows: around a sleep that is a
// cancellation point of the C library (a condition variable's wait). Deferred cancellation only,
// whatever type the thread chose, so that it acts at the wait and nowhere else in the scope.
class CancellationWindow {
public:
    CancellationWindow();
    ~CancellationWindow();
    CancellationWindow(const CancellationWindow&) = delete;
    CancellationWindow& operator=(const CancellationWindow&) = delete;

private:
    bool open_ = false;
    int type_ = PTHREAD_CANCEL_DEFERRED;
};

// Lets a cancellation that came during a hold act here. Only where nothing is half done.
void cancellationPoint();

// Whether a cancellation can act on this thread at a point of its current call: the thread can be
// cancelled by another one. Long waits then go in short steps.
bool cancellable();

// Marks a wait whose transfer may be given up between its steps (an HTTP poll, a DDS wait slice):
// a cancellation acts there, and the transport drops what the transfer left unfinished.
class LongWait {
public:
    LongWait() : outer_(detail::state.longWait) { detail::state.longWait = true; }
    ~LongWait() { detail::state.longWait = outer_; }
    LongWait(const LongWait&) = delete;
    LongWait& operator=(const LongWait&) = delete;
    static bool active() { return detail::state.longWait; }

private:
    bool outer_;
};

} // namespace cancellation

using cancellation::CancellationHold;
