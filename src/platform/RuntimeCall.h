#pragma once
// The body of an exported function of the COM runtime (include/ZeltoCom/). A look-up reads the
// registry's files, an activation opens a library and runs a class object's factory, and releasing
// an object may tear down one whose teardown closes files: a cancellation acting at one of the C
// library's points inside would end the thread with the call's work half done (a shared file lock
// kept, an object or its answer lost). So such a body runs with cancellation held off, and a
// cancellation that comes meanwhile acts at the thread's next point, once the call has returned.
//
// A hold is taken only where a point can be reached. Helpers that allocate, copy or free memory
// (a BSTR, task memory, a VARIANT or SAFEARRAY of values, an AddRef) reach none and run unheld, as
// do the pure ones (SysStringLen, VariantInit, StringFromGUID2, the SAFEARRAY bound and lock calls);
// a clear or a destroy holds only when it releases an object.
#include "platform/ThreadCancellation.h"

#include <utility>

namespace com {

// A call that makes or finds something: a cancellation already pending acts at its entry, where
// nothing is done yet.
template <class Body> decltype(auto) runtimeCall(Body&& body) {
    return cancellation::held(std::forward<Body>(body));
}

// A call that gives something back (a free, a clear, a revocation, the apartment's end). Such calls
// run in destructors, where an unwinding that starts ends the process: nothing acts at their entry
// either, and a pending cancellation waits for the thread's next point.
template <class Body> decltype(auto) runtimeRelease(Body&& body) {
    return cancellation::held(std::forward<Body>(body), CancellationHold::Uninterrupted);
}

// A body that reaches a point only through an object it releases or asks (a VARIANT or SAFEARRAY
// element): held as runtimeCall or runtimeRelease hold only when `reachesObject`.
template <class Body> auto runtimeCallIf(bool reachesObject, Body&& body) {
    return reachesObject ? runtimeCall(std::forward<Body>(body)) : body();
}
template <class Body> auto runtimeReleaseIf(bool reachesObject, Body&& body) {
    return reachesObject ? runtimeRelease(std::forward<Body>(body)) : body();
}

} // namespace com
