#pragma once
// Stand-in for COM's Global Interface Table: one table per process that keeps interface pointers
// under cookies, so that any thread can fetch an object another thread registered. Since every
// object here is free-threaded, a fetch is a QueryInterface on the registered pointer.
#include "platform/Unknown.h"

struct IGlobalInterfaceTable : IUnknown {
    static constexpr IID iid = makeGuid("00000146-0000-0000-C000-000000000046");
    // Keeps a reference to `unknown` (an interface of type `riid`) until the cookie is revoked.
    virtual HRESULT RegisterInterfaceInGlobal(IUnknown* unknown, REFIID riid, DWORD* cookie) = 0;
    virtual HRESULT RevokeInterfaceFromGlobal(DWORD cookie) = 0;
    // A new reference, as QueryInterface for `riid` on the registered pointer answers it.
    virtual HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void** object) = 0;

protected:
    ~IGlobalInterfaceTable() = default;
};

inline constexpr const IID& IID_IGlobalInterfaceTable = IGlobalInterfaceTable::iid;
inline constexpr CLSID CLSID_StdGlobalInterfaceTable = makeGuid("00000323-0000-0000-C000-000000000046");

// The process's table (what creating CLSID_StdGlobalInterfaceTable gives), with a reference.
HRESULT getGlobalInterfaceTable(REFIID riid, void** object);
// The same as the creation function of that class: aggregation is refused.
HRESULT createGlobalInterfaceTable(IUnknown* outer, REFIID riid, void** object);
