#pragma once
// Stand-in for COM's base interfaces: IUnknown (reference counting and QueryInterface) and
// IClassFactory. Interfaces are abstract C++ classes; each names its interface id in a static `iid`
// member, which `iidOf<I>()` and the typed QueryInterface read.
#include "ZeltoCom/RequiresCxx20.h"

#include "ZeltoCom/Guid.h"

struct IUnknown {
    static constexpr IID iid = makeGuid("00000000-0000-0000-C000-000000000046");

    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

    // The typed form: asks for Q's own interface id.
    template <class Q> HRESULT QueryInterface(Q** object) {
        return QueryInterface(Q::iid, reinterpret_cast<void**>(object));
    }

protected:
    // Objects are destroyed by their last Release, never through an interface pointer.
    ~IUnknown() = default;
};

template <class I> constexpr const IID& iidOf() {
    return I::iid;
}

inline constexpr const IID& IID_IUnknown = IUnknown::iid;

struct IClassFactory : IUnknown {
    static constexpr IID iid = makeGuid("00000001-0000-0000-C000-000000000046");

    // `outer` is for aggregation, which no class here supports: non-null gives CLASS_E_NOAGGREGATION.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

inline constexpr const IID& IID_IClassFactory = IClassFactory::iid;
