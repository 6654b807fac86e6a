#pragma once
// The frame every COM method body runs in: the tree's lock for the whole call, the method's key on
// the driver's call stack, the initialisation and null-output checks, the trace record, and the
// body itself (a product hook, or a cache rule around one). Exceptions never leave it: running out
// of memory becomes message 20 with its text, anything else E_UNEXPECTED.
//
//   STDMETHODIMP ZeltoSwitch::get_NumberOfRows(LONG* val) {
//       static const CMethodKey key(IID_IZeltoSwitchScan, "IZeltoSwitchScan", "get_NumberOfRows");
//       return RunMethod(*this, key, Init::Required, {Output(val, "val")},
//                        [&] { return Params(CTraceParameter::OutLong("val", val)); },
//                        [&] { return CachedGet(*this, key, val, [&] { return
//                        IZeltoSwitchScan_get_NumberOfRows(val); }); });
//   }
#include <initializer_list>
#include <utility>
#include <vector>

#include "framework/frame/CMethodKey.h"
#include "framework/frame/CTraceParameter.h"
#include "framework/tree/CNode.h"

namespace framework {

// Whether a method refuses to run before Initialize.
enum class Init { Required, NotRequired };

// One output pointer of a method: tested for null, then cleared before the hook runs.
struct OutputCheck {
    void* pointer;
    const char* name;
    void (*clear)(void*); // null for arrays passed by address, which are only tested
};

template <typename T> OutputCheck Output(T* pointer, const char* name) {
    return {pointer, name, [](void* p) { *static_cast<T*>(p) = T{}; }};
}
inline OutputCheck ArrayOutput(SAFEARRAY** pointer, const char* name) {
    return {pointer, name, nullptr};
}

template <typename... P> std::vector<CTraceParameter> Params(P&&... parameters) {
    std::vector<CTraceParameter> list;
    list.reserve(sizeof...(P));
    (list.push_back(std::forward<P>(parameters)), ...);
    return list;
}

// A borrowed callable, so that the frame itself is compiled once.
template <typename R> class FunctionRef {
public:
    template <typename F>
    FunctionRef(F& f) : object_(&f), call_([](void* o) -> R { return (*static_cast<F*>(o))(); }) {}
    R operator()() const { return call_(object_); }

private:
    void* object_;
    R (*call_)(void*);
};

HRESULT RunFrame(CNode& node, const CMethodKey& key, Init init, std::initializer_list<OutputCheck> outputs,
                 FunctionRef<std::vector<CTraceParameter>> parameters, FunctionRef<HRESULT> body) noexcept;

template <typename MakeParams, typename Body>
HRESULT RunMethod(CNode& node, const CMethodKey& key, Init init, std::initializer_list<OutputCheck> outputs,
                  MakeParams&& parameters, Body&& body) noexcept {
    return RunFrame(node, key, init, outputs, FunctionRef<std::vector<CTraceParameter>>(parameters),
                    FunctionRef<HRESULT>(body));
}

} // namespace framework
