#pragma once
// Stand-in for COM error information: the error object (IErrorInfo, filled through
// ICreateErrorInfo), the per-thread slot that SetErrorInfo fills and GetErrorInfo empties (reading
// consumes it, as COM does), and ISupportErrorInfo, by which an object says which of its
// interfaces set error information.
#include "ZeltoCom/RequiresCxx20.h"

#include "ZeltoCom/Bstr.h"
#include "ZeltoCom/Export.h"
#include "ZeltoCom/Unknown.h"

struct IErrorInfo : IUnknown {
    static constexpr IID iid = makeGuid("1CF2B120-547D-101B-8E65-08002B2BD119");
    virtual HRESULT GetGUID(GUID* guid) = 0;
    // Each text comes back as a new BSTR the caller frees (null when never set).
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;

protected:
    ~IErrorInfo() = default;
};

struct ICreateErrorInfo : IUnknown {
    static constexpr IID iid = makeGuid("22F03340-547D-101B-8E65-08002B2BD119");
    virtual HRESULT SetGUID(REFGUID guid) = 0;
    virtual HRESULT SetSource(LPCOLESTR source) = 0;
    virtual HRESULT SetDescription(LPCOLESTR description) = 0;
    virtual HRESULT SetHelpFile(LPCOLESTR helpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;

protected:
    ~ICreateErrorInfo() = default;
};

struct ISupportErrorInfo : IUnknown {
    static constexpr IID iid = makeGuid("DF0B3D60-548F-101B-8E65-08002B2BD119");
    // S_OK when `riid` reports errors through error information, else S_FALSE.
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

inline constexpr const IID& IID_IErrorInfo = IErrorInfo::iid;
inline constexpr const IID& IID_ICreateErrorInfo = ICreateErrorInfo::iid;
inline constexpr const IID& IID_ISupportErrorInfo = ISupportErrorInfo::iid;

// A new, empty error object with one reference.
ZELTOCOM_API HRESULT CreateErrorInfo(ICreateErrorInfo** created);
// Replaces the calling thread's error object (null clears it); `reserved` must be 0.
ZELTOCOM_API HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Hands the calling thread's error object to the caller and empties the slot: S_OK with the object,
// or S_FALSE with null when there is none.
ZELTOCOM_API HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);
