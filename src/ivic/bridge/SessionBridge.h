#pragma once
// The bridge from an IVI-C session to its COM driver object. Each session's data value is the
// global interface table cookie of its driver object; every call fetches the object anew, asks it
// for the one interface it needs and releases both before returning.
#include "ZeltoSwitch.h"
#include "ivic/status/SessionErrors.h"
#include "platform/ComPtr.h"

namespace ivic {

// Holds the session lock (re-entrant) from construction to destruction; VI_NULL and a handle the
// session services refuse hold nothing. Its status is not checked: the lookup that follows gives
// the session's status.
class SessionCallLock {
public:
    explicit SessionCallLock(ViSession vi);
    SessionCallLock(const SessionCallLock&) = delete;
    SessionCallLock& operator=(const SessionCallLock&) = delete;
    ~SessionCallLock();

private:
    ViSession vi_;
    bool held_ = false;
};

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

// The session's driver object asked for one interface.
template <class I> ViStatus getSessionInterface(ViSession vi, CComPtr<I>& out) {
    out.Release();
    CComPtr<IUnknown> driver;
    if (ViStatus s = getDriverUnknown(vi, &driver); s != VI_SUCCESS) return s;
    return statusFromHResult(vi, driver->QueryInterface(&out));
}

// The common frame of a function: fetch interface I, run the call on it, return its status.
template <class I, class Call> ViStatus withInterface(ViSession vi, Call&& call) {
    CComPtr<I> itf;
    if (ViStatus s = getSessionInterface(vi, itf); s != VI_SUCCESS) return s;
    return call(*itf.operator->());
}

} // namespace ivic
