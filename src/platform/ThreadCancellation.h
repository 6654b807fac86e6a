#pragma once
// Thread cancellation (pthread_cancel) inside the driver.
//
// The C library acts on a deferred cancellation at any of its cancellation points: a socket read,
// a write to the call log, a close() inside a destructor, another library's wait. Acted on there,
// it leaves a reply owed on a connection, a stream failed, a library's mutex held, or it ends the
// process when it unwinds out of a destructor. So every exported function, every COM method and
// every teardown holds cancellation off for its whole run (CancellationHold), and a cancellation
// acts only at points built for it, where nothing has been done that the unwinding would lose:
//   - when an outermost call begins, before it does anything;
//   - asleep in a lock's queue, before the lock is taken (CancellationWindow);
//   - between the steps of a long wait (cancellationPoint()), after a step's reply was read.
// A cancellation that comes while the rest of a call runs stays pending: the call returns its
// status and outputs, and the cancellation acts at the thread's next point (its own, or the entry
// of its next driver call). That is the C library's rule for its own functions: a point that acts
// has had no effect, and one that had its effect returns.
//
// Acted on, the cancellation unwinds the stack with an unwinding of the C library's own, running
// every destructor on the way, so that what the thread held is given back. Every handler of ours
// must let it pass: one that ends it makes the C library abort the process, and so does a
// `noexcept` on its way. A handler for every exception therefore starts with
//     } catch (...) {
//         if (unwindingCancelledThread()) throw;
// The unwinding carries no C++ exception object (catching it by its runtime's type would bind a
// reference to nothing), and it is the one unwinding that a handler sees without one.
//
// A thread of the asynchronous type is made deferred for the hold, so that nothing acts at an
// arbitrary instruction of the driver; its type comes back when the hold ends, and a cancellation
// pending then acts at once, as that type asks. A hold that ends in its destructor (an exception
// leaves it) acts on nothing: the thread stays deferred until its next hold ends.
#include <pthread.h>
#include <sys/single_threaded.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

inline bool unwindingCancelledThread() {
    return !std::current_exception();
}

#if defined(__SANITIZE_ADDRESS__)
#define ZELTO_ASAN_CANCELLATION 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELTO_ASAN_CANCELLATION 1
#endif
#endif
#if defined(ZELTO_ASAN_CANCELLATION)
#include <sanitizer/asan_interface.h>
#endif

class StopLine;

namespace cancellation {

namespace detail {

// Runs a step at which a cancellation may act. The address sanitizer does not follow the unwinding,
// which leaves the frames it passes without running their ends: once one acts, the stack it unwinds
// is cleared, as before any other call that does not return. Nothing is cleared when the step
// returns, so the callers' frames keep their checks.
template <class Step> void actingStep(Step&& step) {
#if defined(ZELTO_ASAN_CANCELLATION)
    try {
        step();
    } catch (...) {
        // Only the unwinding of a cancellation passes here (binding it to its type would bind a
        // reference to nothing).
        __asan_handle_no_return();
        throw;
    }
#else
    step();
#endif
}

// Lets a pending cancellation act.
[[gnu::always_inline]] inline void actOnPending() {
    actingStep([] { pthread_testcancel(); });
}

struct ThreadState {
    unsigned depth = 0;            // holds on this thread's stack
    bool held = false;             // the outermost hold turned cancellation off
    bool enabled = false;          // the thread's own state allowed cancellation when the hold began
    bool asynchronous = false;     // and its type was asynchronous: the hold made it deferred
    bool longWait = false;         // a long wait may end here (LongWait)
    const StopLine* stop = nullptr; // the line whose pull ends that wait, if any
    bool stopOnly = false;          // only that pull ends it: a cancellation waits for the call's end
    unsigned uninterrupted = 0;    // uninterrupted holds on the stack: nothing acts inside them
    bool owedAsynchronous = false; // a hold left by its destructor kept the thread deferred
};
// Initial-exec: the state is read at every call's edges, and the library's own TLS block is small.
extern thread_local constinit ThreadState state [[gnu::tls_model("initial-exec")]];
// The outermost hold's two edges, out of line. `begin` turns cancellation off (after letting a
// pending one act, for a call); `end` gives the thread's own settings back, and a cancellation
// pending then acts only on a thread of the asynchronous type. In a destructor `end` acts on
// nothing: it gives the state back with the type deferred, and an asynchronous thread gets its type
// back as its next hold ends, outside any destructor; a cancellation pending meanwhile acts at the
// thread's next point.
void begin(ThreadState& s, bool actFirst);
void end(ThreadState& s, bool inDestructor);
} // namespace detail

// Holds cancellation off from construction to `end()`. The outermost hold of a call first lets a
// pending cancellation act (nothing has been done yet), then turns cancellation off; a nested hold
// only counts. An uninterrupted hold lets nothing act, at its edges or inside: for a teardown (a
// last release) and for the registry's writes under their file lock.
//
// `end()` gives the hold back on the normal way out, outside any destructor: on a thread of the
// asynchronous type a pending cancellation acts there. The destructor gives it back on every other
// way out (the unwinding of a cancelled thread, a C++ exception) and acts on nothing: acting in a
// destructor ends the process.
//
// In a process that runs a single thread no other thread can cancel this one during a call, so a
// call's hold looks for a cancellation the thread sent itself and leaves its state alone. An
// uninterrupted hold turns cancellation off in every process: it does not look at its entry, so a
// self-sent cancellation would act at the teardown's first point.
class CancellationHold {
public:
    enum Kind { Call, Uninterrupted };
    [[gnu::always_inline]] explicit CancellationHold(Kind kind = Call) {
        detail::ThreadState& s = detail::state;
        if (s.depth == 0) {
            if (kind == Call && __libc_single_threaded)
                detail::actOnPending();
            else
                detail::begin(s, kind == Call);
        }
        ++s.depth;
        if (kind == Uninterrupted) {
            ++s.uninterrupted;
            uninterrupted_ = true;
        }
    }
    [[gnu::always_inline]] ~CancellationHold() {
        if (!ended_) release(true);
    }
    [[gnu::always_inline]] void end() {
        ended_ = true;
        release(false);
    }
    CancellationHold(const CancellationHold&) = delete;
    CancellationHold& operator=(const CancellationHold&) = delete;

private:
    [[gnu::always_inline]] void release(bool inDestructor) {
        detail::ThreadState& s = detail::state;
        if (uninterrupted_) --s.uninterrupted;
        if (--s.depth == 0 && s.held) detail::end(s, inDestructor);
    }

    bool ended_ = false;
    bool uninterrupted_ = false;
};

// Runs a body under a hold; its result is the body's. The hold ends outside any destructor, also
// when the body throws: the exception is caught, the hold ended, and the exception thrown on, so that
// the thread's settings come back whole (on an asynchronous thread a pending cancellation acts there).
template <class Body> auto held(Body&& body, CancellationHold::Kind kind = CancellationHold::Call) {
    using Result = std::invoke_result_t<Body&>;
    CancellationHold hold(kind);
    std::exception_ptr failure;
    if constexpr (std::is_void_v<Result>) {
        try {
            body();
        } catch (...) {
            if (unwindingCancelledThread()) throw;
            failure = std::current_exception();
        }
        hold.end();
        if (failure) std::rethrow_exception(failure);
    } else {
        std::optional<Result> result;
        try {
            result.emplace(body());
        } catch (...) {
            if (unwindingCancelledThread()) throw;
            failure = std::current_exception();
        }
        hold.end();
        if (failure) std::rethrow_exception(failure);
        return std::move(*result);
    }
}

// A scope where a held thread may be cancelled as its own state allows: around a sleep that is a
// cancellation point of the C library (a condition variable's wait). Inside a hold the thread's type
// is deferred, so the cancellation acts at the wait and nowhere else in the scope.
class CancellationWindow {
public:
    CancellationWindow();
    ~CancellationWindow();
    CancellationWindow(const CancellationWindow&) = delete;
    CancellationWindow& operator=(const CancellationWindow&) = delete;

private:
    bool open_ = false;
};

// Runs a wait that is a cancellation point of the C library in a window.
template <class Wait> void waitInWindow(Wait&& wait) {
    const CancellationWindow window;
    detail::actingStep(wait);
}

// Lets a cancellation that came during a hold act here. Only where nothing is half done.
void cancellationPoint();

// Whether a cancellation can act on this thread at a point of its current call: the thread can be
// cancelled by another one.
bool cancellable();

// Marks a wait whose transfer may be given up between its steps (an HTTP poll, a DDS wait slice):
// a cancellation acts there, and the transport drops what the transfer left unfinished. With a
// stop line, a pull of it ends the wait at a step the same way (WaitStopped), and the transport
// sleeps on the line's descriptor beside its own.
class LongWait {
public:
    explicit LongWait(const StopLine* stop = nullptr) : LongWait(stop, false) {}
    ~LongWait() {
        detail::state.longWait = outer_;
        detail::state.stop = outerStop_;
        detail::state.stopOnly = outerStopOnly_;
    }
    // A wait of a call that is no long wait (a poll, a trigger): only a pull of the line ends it,
    // while a cancellation still acts only once the call is done.
    struct StopOnly {};
    LongWait(const StopLine* stop, StopOnly) : LongWait(stop, true) {}
    LongWait(const LongWait&) = delete;
    LongWait& operator=(const LongWait&) = delete;
    static bool active() { return detail::state.longWait; }
    // The line that ends the wait under way, or null.
    static const StopLine* stopLine() { return detail::state.stop; }

private:
    LongWait(const StopLine* stop, bool stopOnly)
        : outer_(detail::state.longWait), outerStop_(detail::state.stop), outerStopOnly_(detail::state.stopOnly) {
        detail::state.longWait = true;
        detail::state.stop = stop;
        detail::state.stopOnly = stopOnly;
    }

    bool outer_;
    const StopLine* outerStop_;
    bool outerStopOnly_;
};

// A step of a long wait, where nothing is half done: a cancellation acts here, and a pulled stop
// line raises WaitStopped.
void longWaitStep();

} // namespace cancellation

using cancellation::CancellationHold;
