#pragma once
// Stand-in for COM object creation by class id. A class is found first in the process's class
// table (filled by each module's object map through CoRegisterClassObject, and holding the
// platform's own classes), then in the registry: the library named by
// HKEY_CLASSES_ROOT\CLSID\{class id}\InprocServer32 is opened with dlopen and asked for its class
// object through its exported DllGetClassObject. Libraries opened so stay loaded for the process.
#include "ZeltoCom/RequiresCxx20.h"

#include "ZeltoCom/Export.h"
#include "ZeltoCom/Unknown.h"

#include <cstddef>

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// The entry point an in-process server library exports.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);

// Files `classObject` (usually a class factory) under `clsid`; the table keeps a reference until
// the cookie is revoked. A class already in the table is shadowed by the newer entry.
ZELTOCOM_API HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags,
                                           DWORD* cookie);
ZELTOCOM_API HRESULT CoRevokeClassObject(DWORD cookie);

// REGDB_E_CLASSNOTREG for a class neither in the table nor registered in-process;
// CO_E_DLLNOTFOUND when the registered library cannot be opened; CO_E_ERRORINDLL when it has no
// DllGetClassObject, or, in a forked child, when another thread of the parent was still loading it
// at the fork (after the fork had waited its bound for that load), so that it is only half made.
ZELTOCOM_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID riid,
                                      void** object);
ZELTOCOM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                                      void** object);

// The ProgID registered for a class, as text the caller frees with CoTaskMemFree;
// REGDB_E_CLASSNOTREG without one.
ZELTOCOM_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
// A ProgID (or a class id in braces) to its class id; CO_E_CLASSSTRING when it names none.
ZELTOCOM_API HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

ZELTOCOM_API void* CoTaskMemAlloc(std::size_t bytes);
ZELTOCOM_API void* CoTaskMemRealloc(void* block, std::size_t bytes);
ZELTOCOM_API void CoTaskMemFree(void* block);
