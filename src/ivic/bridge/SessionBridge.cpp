#include "ivic/bridge/SessionBridge.h"

#include <memory>
#include <utility>

#include "ZeltoSwitchInterfaces.h"
#include "ivic/bridge/GlobalTable.h"
#include "ivic/bridge/StringMarshal.h"
#include "ivic/status/StatusTable.h"
#include "platform/Activation.h"
#include "platform/Apartment.h"
#include "platform/ErrorInfo.h"
#include "platform/IviSession.h"

namespace ivic {
namespace {

constexpr ViStatus kCannotRecover = ZELTOSWITCH_ERROR_CANNOT_RECOVER;
constexpr const char* kNoTable = "Could not access global interface table.";
constexpr const char* kNoCom = "Could not initialize COM.";

HRESULT createDriver(IUnknown** object) {
    return CoCreateInstance(CLSID_ZeltoSwitch, nullptr, CLSCTX_ALL, IUnknown::iid,
                            reinterpret_cast<void**>(object));
}

// Drops a COM error a clean-up call may have left, so that it cannot stand in for a later one.
void discardErrorInfo() {
    CComPtr<IErrorInfo> stale;
    GetErrorInfo(0, &stale);
}

// An initialised driver that no session will hold: closed first, so its cards are let go.
void closeUnheldDriver(IIviDriver& driver) {
    driver.Close();
    discardErrorInfo();
}

// A child of fork() closing a session its parent opened: the session is the parent's, so nothing
// of its driver is called (that would talk to the cards over the parent's connections) and its lock
// is not taken (a thread of the parent may have held it at the fork). The child's copy goes: its
// handle, its registration in the child's table and its references, whose last release leaves the
// driver object as the parent's (see platform/ComObject.h). The close is refused all the same.
ViStatus leaveParentsSession(ivi::LeftSession left) {
    left.attachment.reset();
    CComPtr<IGlobalInterfaceTable> table;
    if (left.data != 0 && SUCCEEDED(openGlobalTable(table)) && table)
        table->RevokeInterfaceFromGlobal(left.data);
    return ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
}

} // namespace

namespace detail {

thread_local constinit bool comStartedHere = false;

HRESULT startCom() {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (hr == S_OK) {
        comStartedHere = true;
        return S_OK;
    }
    if (hr == S_FALSE) {
        // Already in the multithreaded apartment: give back the count just taken.
        CoUninitialize();
        return S_OK;
    }
    if (hr == RPC_E_CHANGED_MODE) return S_OK; // a single-threaded apartment, used as it is
    return hr;
}

} // namespace detail

ViStatus openSession(const char* resourceName, ViBoolean idQuery, ViBoolean reset, const char* optionString,
                     ViSession* vi) {
    if (vi == nullptr)
        return setSessionError(VI_NULL, ZELTOSWITCH_ERROR_NULL_POINTER, "Parameter Vi is VI_NULL.");
    *vi = VI_NULL;
    if (FAILED(ensureComInitialized())) return setSessionError(VI_NULL, kGenericFailure, kNoCom);

    CComPtr<IUnknown> object;
    if (const HRESULT hr = createDriver(&object); FAILED(hr) || !object)
        return reportUnexpectedResult(VI_NULL, FAILED(hr) ? hr : E_POINTER);
    CComPtr<IIviDriver> driver;
    if (const HRESULT hr = object->QueryInterface(&driver); FAILED(hr) || !driver)
        return reportUnexpectedResult(VI_NULL, FAILED(hr) ? hr : E_POINTER);

    // A null resource stays null, so that the driver refuses it as the invalid value it is.
    BstrArg resource(resourceName);
    BstrArg options(optionString);
    const HRESULT initialized =
        driver->Initialize(resource, idQuery != VI_FALSE ? VARIANT_TRUE : VARIANT_FALSE,
                           reset != VI_FALSE ? VARIANT_TRUE : VARIANT_FALSE, options);
    if (FAILED(initialized)) return statusFromHResult(VI_NULL, initialized);
    // A warning's text must survive the clean-up calls below; it is stored at the end.
    CComPtr<IErrorInfo> warningInfo;
    if (initialized != S_OK) GetErrorInfo(0, &warningInfo);
    // Should anything throw from here on, the open leaves nothing behind: no registration, no
    // session, and a driver closed again.
    DWORD cookie = 0;
    CComPtr<IGlobalInterfaceTable> table;
    try {
        if (ViStatus s = IviSession_New(vi); s != VI_SUCCESS) {
            closeUnheldDriver(*driver);
            return s;
        }
        if (FAILED(openGlobalTable(table)) || !table) {
            closeUnheldDriver(*driver);
            return setSessionError(*vi, kCannotRecover, kNoTable);
        }
        if (FAILED(table->RegisterInterfaceInGlobal(driver, IUnknown::iid, &cookie))) {
            cookie = 0;
            closeUnheldDriver(*driver);
            return setSessionError(*vi, kCannotRecover,
                                   "Could not register IVI-COM driver pointer in global interface table.");
        }
        if (ViStatus s = IviSession_SetDataPtr(*vi, cookie); s != VI_SUCCESS) {
            // No session can reach this registration: take it back rather than leave it behind.
            table->RevokeInterfaceFromGlobal(cookie);
            closeUnheldDriver(*driver);
            return s;
        }
        if (warningInfo) SetErrorInfo(0, warningInfo);
        return statusFromHResult(*vi, initialized);
    } catch (...) {
        if (cookie != 0) table->RevokeInterfaceFromGlobal(cookie);
        closeUnheldDriver(*driver);
        if (*vi != VI_NULL) IviSession_Dispose(*vi);
        *vi = VI_NULL;
        throw;
    }
}

ViStatus closeSession(ViSession vi) {
    // Held until the disposal, which ends it; a caller's own hold (ZeltoSwitch_LockSession) goes
    // with it.
    SessionCallLock hold(vi);
    CComPtr<IUnknown> object;
    if (ViStatus s = getDriverUnknown(vi, &object); s != VI_SUCCESS) {
        if (s == ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE)
            if (auto left = ivi::leaveOtherProcessSession(vi)) return leaveParentsSession(std::move(*left));
        // A session whose driver never got registered (its data value is still 0) has nothing to
        // close; its handle is let go all the same, or it would stay for the life of the process.
        ViUInt32 cookie = 1;
        if (s == kCannotRecover && IviSession_GetDataPtr(vi, &cookie) == VI_SUCCESS && cookie == 0)
            IviSession_Dispose(vi);
        return s;
    }
    CComPtr<IIviDriver> driver;
    HRESULT hr = object->QueryInterface(&driver);
    ViStatus closed = SUCCEEDED(hr) ? statusFromHResult(vi, driver->Close()) : statusFromHResult(vi, hr);

    ViUInt32 cookie = 0;
    if (ViStatus s = IviSession_GetDataPtr(vi, &cookie); s != VI_SUCCESS) return mergeStatus(closed, s);
    bool tableFailed = false;
    CComPtr<IGlobalInterfaceTable> table;
    if (FAILED(openGlobalTable(table)) || !table) {
        setSessionError(vi, kCannotRecover, kNoTable);
        tableFailed = true;
    } else if (FAILED(table->RevokeInterfaceFromGlobal(cookie))) {
        setSessionError(vi, kCannotRecover,
                        "Could not remove IVI-COM driver pointer from global interface table.");
        tableFailed = true;
    }
    if (closed < 0 || tableFailed) keepErrorForNull(vi);
    ViStatus disposed = IviSession_Dispose(vi);
    if (closed != VI_SUCCESS) return closed;
    return tableFailed ? kCannotRecover : disposed;
}

ViStatus getDriverUnknown(ViSession vi, IUnknown** driver) {
    *driver = nullptr;
    SessionCallLock lock(vi);
    if (FAILED(ensureComInitialized())) return setSessionError(vi, kCannotRecover, kNoCom);
    ViUInt32 cookie = 0;
    if (ViStatus s = IviSession_GetDataPtr(vi, &cookie); s != VI_SUCCESS) return s;
    CComPtr<IGlobalInterfaceTable> table;
    if (FAILED(openGlobalTable(table)) || !table) return setSessionError(vi, kCannotRecover, kNoTable);
    if (FAILED(table->GetInterfaceFromGlobal(cookie, IUnknown::iid, reinterpret_cast<void**>(driver))) ||
        *driver == nullptr)
        return setSessionError(vi, kCannotRecover,
                               "Could not retrieve pointer to IVI-COM driver from global interface table.");
    return VI_SUCCESS;
}

ViStatus lookupKeptInterface(SessionCallLock& hold, REFIID iid, std::size_t slot, void** itf) {
    *itf = nullptr;
    const ViSession vi = hold.session();
    if (FAILED(ensureComInitialized())) return setSessionError(vi, kCannotRecover, kNoCom);
    auto* kept = static_cast<KeptInterfaces*>(hold.attachment());
    if (kept == nullptr) {
        // The session's first call: the object from the table, as every look-up would take it.
        CComPtr<IUnknown> driver;
        if (ViStatus s = getDriverUnknown(vi, &driver); s != VI_SUCCESS) return s;
        kept = static_cast<KeptInterfaces*>(hold.attach(std::make_unique<KeptInterfaces>(std::move(driver))));
        if (kept == nullptr) return ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
    }
    return kept->find(vi, iid, slot, itf);
}

ViStatus getIdentityDriver(ViSession vi, IUnknown** driver) {
    if (vi != VI_NULL) return getDriverUnknown(vi, driver);
    *driver = nullptr;
    if (FAILED(ensureComInitialized())) return setSessionError(VI_NULL, kGenericFailure, kNoCom);
    const HRESULT hr = createDriver(driver);
    if (FAILED(hr) || *driver == nullptr) return reportUnexpectedResult(VI_NULL, FAILED(hr) ? hr : E_POINTER);
    return VI_SUCCESS;
}

} // namespace ivic
