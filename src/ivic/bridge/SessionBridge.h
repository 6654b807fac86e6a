#pragma once
// The bridge from an IVI-C session to its COM driver object. Each session's data value is the
// global interface table cookie of its driver object. The session keeps what its calls reach: the
// object, fetched from the table at its first call, and each interface, asked of the object once;
// a call takes them under the session lock, and they go with the session at its close.
#include "ZeltoSwitch.h"
#include "ivic/status/SessionErrors.h"
#include "platform/ComPtr.h"
#include "platform/IviSession.h"

namespace ivic {

// Holds the session lock (re-entrant) from construction to destruction; VI_NULL and a handle the
// session services refuse hold nothing. Its status is not checked: the lookup that follows gives
// the session's status.
using SessionCallLock = ivi::SessionHold;

// Starts COM in the multithreaded apartment once per thread; a thread already in an apartment is
// used as it is. Returns 0 or the failure.
HRESULT ensureComInitialized();

ViStatus openSession(const char* resourceName, ViBoolean idQuery, ViBoolean reset, const char* optionString,
                     ViSession* vi);
// Closes the driver, revokes its registration and disposes the session, all under the session
// lock: calls in progress end first, and calls waiting for the lock wake to 0xBFFA1190.
ViStatus closeSession(ViSession vi);

// The session's driver object as a new reference the caller releases.
ViStatus getDriverUnknown(ViSession vi, IUnknown** driver);

// For VI_NULL a new, uninitialised driver object (the identity attributes need no session);
// otherwise the session's object.
ViStatus getIdentityDriver(ViSession vi, IUnknown** driver);

// The held session's driver object asked for one interface, as the session keeps it: valid, without
// a reference of the caller's, for as long as `hold` is held. Starts COM on the thread first.
ViStatus lookupInterface(SessionCallLock& hold, REFIID iid, void** itf);

// The session's driver object asked for one interface, as a new reference.
template <class I> ViStatus getSessionInterface(ViSession vi, CComPtr<I>& out) {
    out.Release();
    SessionCallLock hold(vi);
    void* itf = nullptr;
    if (ViStatus s = lookupInterface(hold, I::iid, &itf); s != VI_SUCCESS) return s;
    out = static_cast<I*>(itf);
    return VI_SUCCESS;
}

// The common frame of a function: fetch interface I, run the call on it under the session lock,
// return its status.
template <class I, class Call> ViStatus withInterface(ViSession vi, Call&& call) {
    SessionCallLock hold(vi);
    void* itf = nullptr;
    if (ViStatus s = lookupInterface(hold, I::iid, &itf); s != VI_SUCCESS) return s;
    return call(*static_cast<I*>(itf));
}

} // namespace ivic
