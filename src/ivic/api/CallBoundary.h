#pragma once
// The edge of the C face. Every exported function runs its body in this frame, so that no C++
// exception reaches the host program. (What reaches the driver object runs under the session lock,
// taken where the call pattern reaches it: src/ivic/bridge/SessionBridge.h.)
#include "ZeltoSwitch.h"
#include "ivic/bridge/SessionBridge.h"
#include "platform/ThreadCancellation.h"

#include <utility>

namespace ivic {

// The status of the exception being handled, with its text in the session's record: a memory
// failure gives 0xBFFA0056 "Could not allocate necessary memory.", anything else 0xBFFA51A0
// "An internal error has occurred: <what>.". Only for use inside a handler.
ViStatus statusOfCaughtException(ViSession vi) noexcept;

// Makes sure the record the caller reads for vi (VI_NULL's when vi names no session) holds an
// error with a text after a call that failed with `status`; returns the status.
[[gnu::cold, gnu::noinline]] ViStatus recordFailure(ViSession vi, ViStatus status) noexcept;

// The session whose record a call's failure goes to: the handle it was given or, for the opens, the
// one it made (VI_NULL when it made none).
inline ViSession recordOf(ViSession vi) {
    return vi;
}
inline ViSession recordOf(const ViSession* opened) {
    return opened != nullptr ? *opened : VI_NULL;
}

// An exported function's body; nothing escapes but the unwinding of a cancelled thread, which
// ends the thread, not the call. Cancellation is held off for the whole body: a cancellation
// pending at the call acts before the body runs, one that comes during it where the body waits
// for the session or between the steps of a long wait, or else at the thread's next point, once
// this call has returned its status. No error leaves without a text in the caller's record; a
// success writes none.
template <class Session, class Body>
ViStatus guardedCall(Session vi, Body&& body, CancellationHold::Kind kind = CancellationHold::Call) {
    CancellationHold hold(kind);
    ViStatus status;
    try {
        status = body();
    } catch (...) {
        if (unwindingCancelledThread()) throw;
        status = statusOfCaughtException(recordOf(vi));
    }
    if (status < 0) [[unlikely]]
        recordFailure(recordOf(vi), status);
    hold.end();
    return status;
}

// The body of a function that gives something back (a session, the session lock, the log file).
// A program calls these from destructors, where an unwinding that starts ends the process, so they
// run as the last release of a COM object does: nothing acts at their entry or inside them, and a
// cancellation pending acts at the thread's next point after them.
template <class Body> ViStatus givingBackCall(ViSession vi, Body&& body) {
    return guardedCall(vi, std::forward<Body>(body), CancellationHold::Uninterrupted);
}

} // namespace ivic
