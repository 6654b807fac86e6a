#include "framework/frame/CallFrame.h"

#include <new>

#include "framework/errors/CErrorReporter.h"
#include "framework/frame/CMethodTrace.h"
#include "framework/trace/CTraceSink.h"
#include "framework/tree/CDriver.h"
#include "platform/ErrorInfo.h"

namespace framework {
namespace {

constexpr int kNotInitialized = 12, kOutOfMemory = 20, kNullPointer = 22;

// Running out of memory answers as every other failure of a body: message 20 with its text. When
// even the report cannot be made, the message's code still goes back.
HRESULT outOfMemory(CNode& node) noexcept {
    try {
        return node.ReportError(kOutOfMemory);
    } catch (...) {
        return CErrorReporter::ResultOfId(kOutOfMemory);
    }
}

// Pops the call's key on every way out, exceptions included; a call without a driver pushed none.
struct CallContextGuard {
    CDriver* driver;
    ~CallContextGuard() {
        if (driver) driver->PopCallContext();
    }
};

HRESULT checkedCall(CNode& node, const CMethodKey& key, Init init, std::initializer_list<OutputCheck> outputs,
                    FunctionRef<std::vector<CTraceParameter>> parameters, FunctionRef<HRESULT> body) {
    if (init == Init::Required && !node.IsInitialized()) return node.ReportError(kNotInitialized);
    SetErrorInfo(0, nullptr);
    for (const OutputCheck& out : outputs) {
        if (!out.pointer) return node.ReportError(kNullPointer, key.methodName, out.name);
        if (out.clear) out.clear(out.pointer);
    }
    HRESULT result = S_OK;
    // The parameters copy the call's texts: they are gathered only while a trace is open to take them.
    CTraceSink* sink = node.GetTraceSink();
    const bool traced = sink && sink->GetState() == CTraceSink::Open;
    CMethodTrace trace(sink, key.interfaceName, key.methodName, &result,
                       traced ? parameters() : std::vector<CTraceParameter>{});
    result = body();
    return result;
}

HRESULT frame(CNode& node, const CMethodKey& key, Init init, std::initializer_list<OutputCheck> outputs,
              FunctionRef<std::vector<CTraceParameter>> parameters, FunctionRef<HRESULT> body) {
    // A node detached from its driver has no call stack to use: it is not initialised, so only the
    // bodies that need no initialisation run, on no stack and untraced.
    CDriver* driver = node.GetDriver();
    if (driver) driver->PushCallContext(&key);
    CallContextGuard pop{driver};
    try {
        return checkedCall(node, key, init, outputs, parameters, body);
    } catch (const std::bad_alloc&) {
        return outOfMemory(node); // reported while this call is still the running one
    }
}

} // namespace

HRESULT RunFrame(CNode& node, const CMethodKey& key, Init init, std::initializer_list<OutputCheck> outputs,
                 FunctionRef<std::vector<CTraceParameter>> parameters, FunctionRef<HRESULT> body) noexcept {
    try {
        // The caller holds the node, and the node its share: a node takes another share only when
        // it is attached to its tree, before any client can call it.
        TreeShare& share = *node.GetTreeShare();
        std::lock_guard<std::recursive_mutex> lock(share.lock);
        return frame(node, key, init, outputs, parameters, body);
    } catch (const std::bad_alloc&) {
        return outOfMemory(node);
    } catch (...) {
        return E_UNEXPECTED;
    }
}

} // namespace framework
