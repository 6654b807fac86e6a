#pragma once
// The frame every COM method body runs in: the tree's lock for the whole call, the method's key on
// the driver's call stack, the initialisation and null-output checks, the trace record, and the
// body itself (a product hook, or a cache rule around one). Exceptions never leave it, but for a
// cancelled thread's unwinding: running out of memory becomes message 20 with its text, anything
// else E_UNEXPECTED.
//
//   STDMETHODIMP ZeltoSwitch::get_NumberOfRows(LONG* val) {
//       static const CMethodKey key(IID_IZeltoSwitchScan, "IZeltoSwitchScan", "get_NumberOfRows");
//       return RunMethod(*this, key, Init::Required, {Output(val, "val")},
//                        [&] { return Params(CTraceParameter::OutLong("val", val)); },
//                        [&] { return CachedGet(*this, key, val, [&] { return
//                        IZeltoSwitchScan_get_NumberOfRows(val); }); });
//   }
#include <initializer_list>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "framework/frame/CMethodKey.h"
#include "framework/frame/CTraceParameter.h"
#include "framework/trace/CTraceSink.h"
#include "framework/tree/CDriver.h"
#include "framework/tree/CNode.h"
#include "platform/ErrorInfo.h"
#include "platform/ThreadCancellation.h"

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

// How a frame is entered: by a client's call, or by a class body forwarding to its product body
// inside its own frame, where the lock is held and the thread's error information already cleared.
enum class Entry { Own, Forwarded };

// The parts of the frame kept out of line: the reports of a call made before Initialize and of a
// null output, a call made while the trace is open, and the report of running out of memory.
HRESULT NotInitialized(CNode& node);
HRESULT NullOutput(CNode& node, const CMethodKey& key, const OutputCheck& output);
HRESULT RunTraced(const CMethodKey& key, CTraceSink& sink,
                  FunctionRef<std::vector<CTraceParameter>> parameters, FunctionRef<HRESULT> body);
HRESULT OutOfMemory(CNode& node) noexcept;
// The answer to a call on another process's driver object (a parent's, in a child of fork()).
[[gnu::cold, gnu::noinline]] HRESULT RefuseOtherProcessCall(CNode& node, const CMethodKey& key);

namespace detail {

// Pops the call's key on every way out, exceptions included; a node detached from its driver has
// no call stack to use: it is not initialised, so only the bodies that need no initialisation run,
// on no stack and untraced.
class CallContextScope {
public:
    CallContextScope(CNode& node, const CMethodKey& key) : driver_(node.GetDriver()) {
        if (driver_) driver_->PushCallContext(&key);
    }
    ~CallContextScope() {
        if (driver_) driver_->PopCallContext();
    }
    CallContextScope(const CallContextScope&) = delete;
    CallContextScope& operator=(const CallContextScope&) = delete;

private:
    CDriver* driver_;
};

// The end of an untraced call still reaches the sink, as the end of a traced one does.
struct UntracedEnd {
    CTraceSink* sink;
    ~UntracedEnd() {
        if (sink) sink->EndOfUntracedCall();
    }
};

// The frame under the lock: the call stack, the checks, and the body, traced or not. Running out of
// memory is reported while this call is still the running one.
template <typename MakeParams, typename Body>
HRESULT runOnStack(CNode& node, const CMethodKey& key, Init init, std::initializer_list<OutputCheck> outputs,
                   MakeParams& parameters, Body& body, Entry entry) {
    CallContextScope call(node, key);
    try {
        if (init == Init::Required && !node.IsInitialized()) return NotInitialized(node);
        if (entry == Entry::Own) ClearErrorInfo();
        for (const OutputCheck& out : outputs) {
            if (!out.pointer) return NullOutput(node, key, out);
            if (out.clear) out.clear(out.pointer);
        }
        CTraceSink* sink = node.GetTraceSink();
        if (sink && sink->GetState() == CTraceSink::Open)
            return RunTraced(key, *sink, FunctionRef<std::vector<CTraceParameter>>(parameters),
                             FunctionRef<HRESULT>(body));
        UntracedEnd end{sink};
        return body();
    } catch (const std::bad_alloc&) {
        return OutOfMemory(node);
    }
}

} // namespace detail

// The frame itself, inline: nearly every call runs untraced, so that road takes no call of its own
// but the checks. A traced call leaves it for RunTraced, which gathers the parameters and writes the
// record.
//
// A class body forwards to its product body with Entry::Forwarded, from inside its own frame on the
// same node and before anything else: the product call stands on the stack, is checked and traced
// as a client's call of the product method would be, and answers the same, but takes no lock and
// leaves the error information that the class frame has just cleared.
//
// Cancellation is held off for the whole of a client's call: one pending when the call begins acts
// before anything is done, one that comes during it between the steps of a long wait, or else at
// the thread's next point, once the call has returned. A forwarded call runs inside the class
// frame's hold.
template <typename MakeParams, typename Body>
HRESULT RunMethod(CNode& node, const CMethodKey& key, Init init, std::initializer_list<OutputCheck> outputs,
                  MakeParams&& parameters, Body&& body, Entry entry = Entry::Own) {
    // A session belongs to the process that opened it: in a child of fork() a call on the parent's
    // object is refused before it takes the tree's lock (a thread of the parent may have held it at
    // the fork) or reaches a connection (the parent's, whose exchanges the child would break).
    if (node.BelongsToOtherProcess()) [[unlikely]]
        return RefuseOtherProcessCall(node, key);
    std::optional<CancellationHold> hold;
    if (entry == Entry::Own) hold.emplace();
    HRESULT result;
    try {
        // The tree's lock for the whole call, unless the call is forwarded from one that holds it.
        // The caller holds the node, and the node its share: a node takes another share only when
        // it is attached to its tree, before any client can call it.
        std::optional<std::lock_guard<TreeLock>> lock;
        if (entry == Entry::Own) lock.emplace(node.GetTreeShare()->lock);
        result = detail::runOnStack(node, key, init, outputs, parameters, body, entry);
    } catch (const std::bad_alloc&) {
        result = OutOfMemory(node);
    } catch (...) {
        if (unwindingCancelledThread()) throw;
        result = E_UNEXPECTED;
    }
    if (hold) hold->end();
    return result;
}

} // namespace framework
