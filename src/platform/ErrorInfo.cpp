#include "platform/ErrorInfo.h"

#include "platform/ComObject.h"
#include "platform/RuntimeCall.h"
#include "platform/ThreadEnd.h"

#include <cstring>
#include <utility>

namespace {
class ErrorObject : public CComObjectRoot, public IErrorInfo, public ICreateErrorInfo {
public:
    static std::span<const QITableEntry> interfaceTable() {
        return comInterfaces<ErrorObject, IErrorInfo, ICreateErrorInfo>();
    }

    HRESULT GetGUID(GUID* out) override {
        if (out == nullptr) return E_INVALIDARG;
        std::lock_guard lock(objectMutex());
        *out = guid;
        return S_OK;
    }
    HRESULT GetSource(BSTR* out) override { return copyOut(source, out); }
    HRESULT GetDescription(BSTR* out) override { return copyOut(description, out); }
    HRESULT GetHelpFile(BSTR* out) override { return copyOut(helpFile, out); }
    HRESULT GetHelpContext(DWORD* out) override {
        if (out == nullptr) return E_INVALIDARG;
        std::lock_guard lock(objectMutex());
        *out = helpContext;
        return S_OK;
    }

    HRESULT SetGUID(REFGUID value) override {
        std::lock_guard lock(objectMutex());
        guid = value;
        return S_OK;
    }
    HRESULT SetSource(LPCOLESTR value) override { return store(source, value); }
    HRESULT SetDescription(LPCOLESTR value) override { return store(description, value); }
    HRESULT SetHelpFile(LPCOLESTR value) override { return store(helpFile, value); }
    HRESULT SetHelpContext(DWORD value) override {
        std::lock_guard lock(objectMutex());
        helpContext = value;
        return S_OK;
    }

private:
    HRESULT copyOut(const CComBSTR& text, BSTR* out) {
        if (out == nullptr) return E_INVALIDARG;
        std::lock_guard lock(objectMutex());
        return text.CopyTo(out);
    }
    HRESULT store(CComBSTR& text, LPCOLESTR value) {
        CComBSTR copy(value);
        if (value != nullptr && copy.IsNull()) return E_OUTOFMEMORY;
        std::lock_guard lock(objectMutex());
        text = std::move(copy);
        return S_OK;
    }

    GUID guid;
    CComBSTR source;
    CComBSTR description;
    CComBSTR helpFile;
    DWORD helpContext = 0;
};

// Gives back what the thread's slot still holds as the thread ends (platform/ThreadEnd.h): the slot
// is there for every destructor of the thread, and one that stores an object again, in a later
// round, has it given back at the end of that round.
void releaseThreadErrorInfo() {
    if (IErrorInfo* left = std::exchange(com::detail::threadErrorInfo, nullptr)) left->Release();
}
[[maybe_unused]] const bool releasedAtThreadEnd =
    (threadend::onEnd(threadend::ErrorInfo, releaseThreadErrorInfo), true);

// The first word of a COM object is its table of methods: read, the object's code is not called.
const void* methodsOf(const IErrorInfo* object) {
    const void* methods = nullptr;
    std::memcpy(&methods, static_cast<const void*>(object), sizeof methods);
    return methods;
}

// The table of this copy's own error objects, whose release at a thread's end is the driver's own
// short code; any other object's is the program's (platform/ThreadEnd.h). Read at load.
const void* const ownMethods = [] {
    CComObjectNoLock<ErrorObject> probe;
    return methodsOf(&probe);
}();
} // namespace

namespace com::detail {
thread_local constinit IErrorInfo* threadErrorInfo = nullptr;
} // namespace com::detail

HRESULT CreateErrorInfo(ICreateErrorInfo** created) {
    if (created == nullptr) return E_INVALIDARG;
    // Error objects belong to the platform, not to a server module: they never keep a library loaded.
    return com::runtimeCall([&] {
        return CComObjectNoLock<ErrorObject>::CreateInstance(ICreateErrorInfo::iid,
                                                             reinterpret_cast<void**>(created));
    });
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) {
    if (reserved != 0) return E_INVALIDARG;
    return com::runtimeCall([&] {
        if (info != nullptr) {
            if (methodsOf(info) != ownMethods) threadend::willRunProgramCode();
            threadend::watch(threadend::ErrorInfo);
            info->AddRef();
        }
        if (IErrorInfo* old = std::exchange(com::detail::threadErrorInfo, info)) old->Release();
        return S_OK;
    });
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info) {
    if (info == nullptr) return E_INVALIDARG;
    *info = nullptr;
    if (reserved != 0) return E_INVALIDARG;
    *info = std::exchange(com::detail::threadErrorInfo, nullptr);
    return *info != nullptr ? S_OK : S_FALSE;
}
