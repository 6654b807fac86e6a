#pragma once
// Stand-in for COM's per-thread initialisation. Every thread keeps a record of whether COM is
// started on it, in which apartment kind and how often; the answers are COM's: S_OK for the first
// call, S_FALSE for a repeated call in the same kind, RPC_E_CHANGED_MODE for a call asking for the
// other kind. Objects here are all free-threaded, so the kind changes no call's behaviour.
#include "ZeltoCom/RequiresCxx20.h"

#include "ZeltoCom/ComTypes.h"
#include "ZeltoCom/Export.h"
#include "ZeltoCom/HResult.h"

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

ZELTOCOM_API HRESULT CoInitializeEx(void* reserved, DWORD coInit);
// The single-threaded form.
ZELTOCOM_API HRESULT CoInitialize(void* reserved);
// Undoes one successful CoInitialize(Ex) of this thread (S_FALSE counts as one).
ZELTOCOM_API void CoUninitialize();
