#include "framework/frame/CallFrame.h"

#include "framework/errors/CErrorReporter.h"
#include "framework/frame/CMethodTrace.h"

namespace framework {
namespace {
constexpr int kNotInitialized = 12, kOutOfMemory = 20, kNullPointer = 22;
} // namespace

// Running out of memory answers as every other failure of a body: message 20 with its text. When
// even the report cannot be made, the message's code still goes back.
HRESULT OutOfMemory(CNode& node) noexcept {
    try {
        return node.ReportError(kOutOfMemory);
    } catch (...) {
        return CErrorReporter::ResultOfId(kOutOfMemory);
    }
}

// The object has no connection of this process's: a child that wants the cards opens its own
// session. Held as a call is: the report reads the registry.
HRESULT RefuseOtherProcessCall(CNode& node, const CMethodKey& key) {
    CancellationHold hold;
    HRESULT result = CErrorReporter::ResultOfId(kNotInitialized);
    try {
        if (CErrorReporter* reporter = node.GetTreeShare()->reporter.get())
            result = reporter->ReportRefusedCall(kNotInitialized, key);
    } catch (...) {
        if (unwindingCancelledThread()) throw;
    }
    hold.end();
    return result;
}

HRESULT NotInitialized(CNode& node) {
    return node.ReportError(kNotInitialized);
}

HRESULT NullOutput(CNode& node, const CMethodKey& key, const OutputCheck& output) {
    return node.ReportError(kNullPointer, key.methodName, output.name);
}

HRESULT RunTraced(const CMethodKey& key, CTraceSink& sink,
                  FunctionRef<std::vector<CTraceParameter>> parameters, FunctionRef<HRESULT> body) {
    // The parameters copy the call's texts: they are gathered only while a trace is open to take them.
    HRESULT result = S_OK;
    CMethodTrace trace(&sink, key.interfaceName, key.methodName, &result, parameters());
    result = body();
    return result;
}

} // namespace framework
