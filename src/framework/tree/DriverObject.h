#pragma once
// The COM class plumbing of the driver object and of its repeated-capability objects: the
// reference count and the final-construction hooks of the object root joined to the framework's
// node classes. A product class derives from _Driver<Product> or _RepCap<Product>, lists its
// interfaces in a static interfaceTable() and is made as CComObject<Product>. Every call on any
// object of one tree locks the tree's one lock (TreeShare), not the object's own.
#include "framework/tree/CRepCap.h"
#include "platform/ComObject.h"
#include "platform/Dispatch.h"
#include "platform/ErrorInfo.h"

namespace framework {

// The answer of an object whose interface table starts with ISupportErrorInfo: every other
// interface of the table sets error information.
inline HRESULT TableSupportsErrorInfo(std::span<const QITableEntry> table, REFIID iid) {
    for (std::size_t i = 1; i < table.size(); ++i)
        if (*table[i].iid == iid) return S_OK;
    return S_FALSE;
}

// The driver object also says that its interfaces set error information, and that it has no type
// information to give. A product lists ISupportErrorInfo and IProvideClassInfo in its table.
template <class T>
class _Driver : public CComObjectRootEx<CComMultiThreadModel>,
                public CDriver,
                public ISupportErrorInfo,
                public IProvideClassInfo {
public:
    // One IUnknown for all the object's interfaces, supplied by the concrete object.
    HRESULT QueryInterface(REFIID iid, void** object) override = 0;
    ULONG AddRef() override = 0;
    ULONG Release() override = 0;

    HRESULT FinalConstruct() override { return CDriver::FinalConstruct(); }
    void FinalRelease() override { CDriver::FinalRelease(); }

    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_ISupportErrorInfo || iid == IID_IProvideClassInfo ? S_FALSE
                                                                                                   : S_OK;
    }
    HRESULT GetClassInfo(ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        return E_NOTIMPL;
    }
};

// A repeated-capability object says that its interfaces set error information too; a product
// lists ISupportErrorInfo first in its table.
template <class T>
class _RepCap : public CComObjectRootEx<CComMultiThreadModel>, public CRepCap, public ISupportErrorInfo {
public:
    // One IUnknown for all the object's interfaces, supplied by the concrete object.
    HRESULT QueryInterface(REFIID iid, void** object) override = 0;
    ULONG AddRef() override = 0;
    ULONG Release() override = 0;

    HRESULT FinalConstruct() override { return CRepCap::FinalConstruct(); }
    void FinalRelease() override { CRepCap::FinalRelease(); }

    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override {
        return TableSupportsErrorInfo(T::interfaceTable(), iid);
    }

    // The creator of a repeated-capability table row: a new object with no reference yet.
    static CRepCap* CreateUnattached() {
        CComObject<T>* created = nullptr;
        return SUCCEEDED(CComObject<T>::CreateInstance(&created)) ? created : nullptr;
    }
};

} // namespace framework
