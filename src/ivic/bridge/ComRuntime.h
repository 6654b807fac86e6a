#pragma once
// What the session bridge needs of the COM runtime, in one narrow place: starting COM on a thread,
// creating the driver object and the global interface table that keeps it between calls.
#include <functional>

#include "platform/ComTypes.h"
#include "platform/HResult.h"
#include "platform/Unknown.h"

namespace ivic::com {

// Joins the calling thread to the multithreaded apartment: S_OK the first time, S_FALSE when it
// is already there (the count is taken all the same), RPC_E_CHANGED_MODE from a single-threaded
// one.
HRESULT startMultithreaded();
// Gives back one count taken by startMultithreaded.
void stop();
// Joins the calling thread to a single-threaded apartment, as a host program may before it calls.
HRESULT startSingleThreaded();

// A new driver object (IUnknown, one reference for the caller).
HRESULT createDriverObject(IUnknown** object);
// Replaces how driver objects are made (tests hand in fakes); an empty function restores the
// real driver class.
void setDriverFactory(std::function<HRESULT(IUnknown**)> factory);

// The global interface table: the registration holds a reference; every fetch gives a new one.
HRESULT registerInGlobalTable(IUnknown* object, DWORD* cookie);
HRESULT getFromGlobalTable(DWORD cookie, IUnknown** object);
HRESULT revokeFromGlobalTable(DWORD cookie);

} // namespace ivic::com
