#pragma once
// The edge of the C face. Every exported function runs its body in this frame, so that no C++
// exception reaches the host program. (What reaches the driver object runs under the session lock,
// taken where the call pattern reaches it: src/ivic/bridge/SessionBridge.h.)
#include "ZeltoSwitch.h"
#include "ivic/bridge/SessionBridge.h"
#include "ivic/status/SessionErrors.h"
#include "platform/CallEntry.h"

#include <utility>

namespace ivic {

// The status of the exception being handled, with its text in the session's record: a memory
// failure gives 0xBFFA0056 "Could not allocate necessary memory.", anything else 0xBFFA51A0
// "An internal error has occurred: <what>.". Only for use inside a handler.
ViStatus statusOfCaughtException(ViSession vi) noexcept;

// After a call that failed with `status` and whose body wrote no record (see recordWritten): the
// record the caller reads for vi (VI_NULL's when vi names no session) takes the status with its own
// text. So a call writes one record per failure, whole: the body's, with its detailed text, or this
// one.
[[gnu::cold, gnu::noinline]] ViStatus recordFailure(ViSession vi, ViStatus status) noexcept;

// The session whose record a call's failure goes to: the handle it was given or, for the opens, the
// one it made (VI_NULL when it made none).
inline ViSession recordOf(ViSession vi) {
    return vi;
}
inline ViSession recordOf(const ViSession* opened) {
    return opened != nullptr ? *opened : VI_NULL;
}

// The frame of an exported function's body, between the edges of its hold (see guardedCall). An
// unwinding that leaves it gives the hold back on its way.
template <CancellationHold::Kind kind, class Session, class Body>
[[gnu::noinline]] ViStatus guardedBody(Session vi, Body& body) {
    detail::recordWritten = false;
    ViStatus status;
    try {
        status = body();
    } catch (...) {
        if (unwindingCancelledThread()) {
            cancellation::giveHoldBack(kind, true);
            throw;
        }
        status = statusOfCaughtException(recordOf(vi));
    }
    if (status < 0) [[unlikely]]
        recordFailure(recordOf(vi), status);
    return status;
}

// An exported function's body; nothing escapes but the unwinding of a cancelled thread, which
// ends the thread, not the call. Cancellation is held off for the whole body: a cancellation
// pending at the call acts before the body runs, one that comes during it where the body waits
// for the session or between the steps of a long wait, or else at the thread's next point, once
// this call has returned its status. No error leaves without a text in the caller's record; a
// success writes none. Inline in the exported function, whose frame then holds nothing to unwind:
// on a thread of the asynchronous type a cancellation may act there, as the call begins or as it
// returns, and passes through it as through the caller's C code (see platform/CallEntry.h). The
// bodies take the function's arguments by copy ([=]): stored once for the body's frame, they cost
// less than their addresses would.
template <CancellationHold::Kind kind = CancellationHold::Call, class Session, class Body>
[[gnu::always_inline]] inline ViStatus guardedCall(Session vi, Body&& body) {
    cancellation::takeHold(kind);
    const ViStatus status = guardedBody<kind>(vi, body);
    cancellation::giveHoldBack(kind, false);
    return status;
}

// The body of a function that gives something back (a session, the session lock, the log file).
// A program calls these from destructors, where an unwinding that starts ends the process, so they
// run as the last release of a COM object does: nothing acts at their entry or inside them, and a
// cancellation pending acts at the thread's next point after them.
template <class Body> ViStatus givingBackCall(ViSession vi, Body&& body) {
    return guardedCall<CancellationHold::Uninterrupted>(vi, std::forward<Body>(body));
}

} // namespace ivic
