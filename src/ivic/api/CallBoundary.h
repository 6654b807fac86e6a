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

// An exported function's body; nothing escapes but the unwinding of a cancelled thread, which
// ends the thread, not the call. Cancellation is held off for the whole body: a cancellation
// pending at the call acts before the body runs, one that comes during it where the body waits
// for the session or between the steps of a long wait, or else at the thread's next point, once
// this call has returned its status.
template <class Body>
ViStatus guardedCall(ViSession vi, Body&& body, CancellationHold::Kind kind = CancellationHold::Call) {
    CancellationHold hold(kind);
    ViStatus status;
    try {
        status = body();
    } catch (...) {
        if (unwindingCancelledThread()) throw;
        status = statusOfCaughtException(vi);
    }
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
