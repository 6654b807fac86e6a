/*
 * Connects the trace sink to listener classes found through the COM category manager. The finder
 * enumerates the classes of the listener category, creates one object of each and wraps its
 * IDispatch in an adapter that the sink calls like any other listener. Each adapter holds a
 * reference to its object until the sink drops it.
 */
#include "framework/trace/ComTraceListeners.h"

#include "platform/Activation.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/ComponentCategories.h"
#include "platform/Dispatch.h"

namespace framework {
namespace {

class DispatchListener : public ITraceListener {
public:
    explicit DispatchListener(CComPtr<IDispatch> target) : target_(std::move(target)) {}

    void OnTraceEvent(std::uint32_t processId, const std::string& identifier, std::int32_t kind,
                      const std::string& record) override {
        OLECHAR name[] = u"OnTraceEvent";
        LPOLESTR names[] = {name};
        DISPID id = DISPID_UNKNOWN;
        // The method is looked up by name at every event, and an object without it is passed over
        // silently.
        if (FAILED(target_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return;
        // Arguments travel last first.
        VARIANT args[4];
        for (VARIANT& a : args)
            VariantInit(&a);
        args[3].vt = VT_UI4;
        args[3].ulVal = processId;
        args[2].vt = VT_BSTR;
        args[2].bstrVal = bstrFromUtf8(identifier);
        args[1].vt = VT_I4;
        args[1].lVal = kind;
        args[0].vt = VT_BSTR;
        args[0].bstrVal = bstrFromUtf8(record);
        DISPPARAMS params{args, nullptr, 4, 0};
        // The result is ignored, so a listener that fails does not disturb the traced call or the
        // listeners after it.
        target_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                        nullptr);
        // Frees the two strings made above; the integer arguments own nothing.
        for (VARIANT& a : args)
            VariantClear(&a);
    }

private:
    CComPtr<IDispatch> target_;
};

} // namespace

// Appends to found without clearing it, so the caller passes an empty vector to get only this
// search's listeners.
HRESULT ComTraceListenerFinder::FindListeners(std::vector<std::shared_ptr<ITraceListener>>& found) {
    CComPtr<ICatInformation> categories;
    HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ICatInformation, reinterpret_cast<void**>(&categories));
    if (FAILED(hr)) return hr;
    CComPtr<IEnumCLSID> classes;
    hr = categories->EnumClassesOfCategories(1, &CATID_TraceListeners, 0, nullptr, &classes);
    if (FAILED(hr)) return hr;
    constexpr ULONG kBatch = 64;
    ULONG fetched = 0;
    do {
        CLSID ids[kBatch];
        fetched = 0;
        // A failure part way through ends the search but keeps the listeners gathered so far, and
        // the method still returns S_OK.
        if (FAILED(classes->Next(kBatch, ids, &fetched))) break;
        for (ULONG i = 0; i < fetched; ++i) {
            CComPtr<IUnknown> object;
            if (FAILED(CoCreateInstance(ids[i], nullptr, CLSCTX_ALL, IID_IUnknown,
                                        reinterpret_cast<void**>(&object))))
                continue;
            CComPtr<IDispatch> dispatch;
            if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) ||
                !dispatch)
                continue;
            // The adapter takes over the dispatch reference; the IUnknown one is released at the
            // end of each pass.
            found.push_back(std::make_shared<DispatchListener>(std::move(dispatch)));
        }
    } while (fetched == kBatch);
    // A batch that is not full was the last: 70 classes arrive as 64 and 6, while exactly 64 need
    // a second request that fetches none.
    return S_OK;
}

} // namespace framework
