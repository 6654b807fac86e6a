#pragma once
// The COM class plumbing of the driver object and of its repeated-capability objects: the
// reference count and the final-construction hooks of the object root joined to the framework's
// node classes. A product class derives from _Driver<Product> or _RepCap<Product>, lists its
// interfaces in a static interfaceTable() and is made as CComObject<Product>. Every call on any
// object of one tree locks the tree's one lock (TreeShare), not the object's own.
#include "framework/tree/CRepCap.h"
#include "platform/ComObject.h"

namespace framework {

template <class T> class _Driver : public CComObjectRootEx<CComMultiThreadModel>, public CDriver {
public:
    HRESULT FinalConstruct() { return CDriver::FinalConstruct(); }
    void FinalRelease() override { CDriver::FinalRelease(); }
};

template <class T> class _RepCap : public CComObjectRootEx<CComMultiThreadModel>, public CRepCap {
public:
    HRESULT FinalConstruct() { return CRepCap::FinalConstruct(); }
    void FinalRelease() override { CRepCap::FinalRelease(); }

    // The creator of a repeated-capability table row: a new object with no reference yet.
    static CRepCap* CreateUnattached() {
        CComObject<T>* created = nullptr;
        return SUCCEEDED(CComObject<T>::CreateInstance(&created)) ? created : nullptr;
    }
};

} // namespace framework
