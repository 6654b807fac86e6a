#pragma once
// The bridge from an IVI-C session to its COM driver object. Each session's data value is the
// global interface table cookie of its driver object. The session keeps what its calls reach: the
// object, fetched from the table at its first call, and each interface, asked of the object once;
// a call takes them under the session lock, and they go with the session at its close.
#include "ZeltoSwitch.h"
#include "ivic/bridge/KeptInterfaces.h"
#include "ivic/status/SessionErrors.h"
#include "platform/ComPtr.h"
#include "platform/IviSession.h"

namespace ivic {

// Holds the session lock (re-entrant) from construction to destruction; VI_NULL and a handle the
// session services refuse hold nothing. Its status is not checked: the lookup that follows gives
// the session's status.
using SessionCallLock = ivi::SessionHold;

namespace detail {
// True once this driver started COM on the thread; never cleared, COM is never stopped.
extern thread_local constinit bool comStartedHere;
HRESULT startCom();
} // namespace detail

// Starts COM in the multithreaded apartment once per thread; a thread already in an apartment is
// used as it is. Returns 0 or the failure.
inline HRESULT ensureComInitialized() {
    return detail::comStartedHere ? S_OK : detail::startCom();
}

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

// The held session's interface of a slot, found as lookupInterface finds it.
ViStatus lookupKeptInterface(SessionCallLock& hold, REFIID iid, std::size_t slot, void** itf);

// The held session's driver object asked for interface I, as the session keeps it: valid, without
// a reference of the caller's, for as long as `hold` is held. Starts COM on the thread first. A
// call after the first on a thread in COM finds it without leaving the caller's code.
template <class I> [[gnu::always_inline]] inline ViStatus lookupInterface(SessionCallLock& hold, I*& itf) {
    const std::size_t slot = interfaceSlot<I>();
    if (detail::comStartedHere) {
        if (const auto* kept = static_cast<const KeptInterfaces*>(hold.attachment())) {
            if (void* found = kept->kept(slot)) {
                itf = static_cast<I*>(found);
                return VI_SUCCESS;
            }
        }
    }
    void* found = nullptr;
    const ViStatus s = lookupKeptInterface(hold, I::iid, slot, &found);
    itf = static_cast<I*>(found);
    return s;
}

// The session's driver object asked for one interface, as a new reference.
template <class I> ViStatus getSessionInterface(ViSession vi, CComPtr<I>& out) {
    out.Release();
    SessionCallLock hold(vi);
    I* itf = nullptr;
    if (ViStatus s = lookupInterface(hold, itf); s != VI_SUCCESS) return s;
    out = itf;
    return VI_SUCCESS;
}

// The common frame of a function: fetch interface I, run the call on it under the session lock,
// return its status.
template <class I, class Call> ViStatus withInterface(ViSession vi, Call&& call) {
    SessionCallLock hold(vi);
    I* itf = nullptr;
    if (ViStatus s = lookupInterface(hold, itf); s != VI_SUCCESS) return s;
    return call(*itf);
}

} // namespace ivic
