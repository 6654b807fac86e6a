/*
 * Writes one traced call to the sink in two halves. The entry half opens a "Method" element with
 * names, times and the parameters known at the start; the exit half adds the remaining parameters,
 * the result and the duration, then closes it. The element stays open in between, so the halves
 * must come in pairs on the same sink.
 */
#include "framework/frame/CMethodTrace.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/time.h>
#include <unistd.h>

#include "framework/text/AsciiText.h"
#include "platform/ComPtr.h"
#include "platform/ErrorInfo.h"
#include "platform/LocalTime.h"

namespace framework {
namespace {

// Fields are not zero-padded and the last one is milliseconds: 9:05:03 and 7 ms reads "9:5:3:7".
std::string localStartTime() {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    const std::tm local = localTimeOf(now.tv_sec);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d:%d:%d:%d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_usec / 1000));
    return buffer;
}

} // namespace

// Uses the steady clock, so differences are unaffected by clock changes, but the value is no time
// of day.
std::uint64_t PerformanceCounter() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

bool PeekErrorDescription(std::string& description) {
    CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK || !info) return false;
    CComBSTR text;
    info->GetDescription(&text);
    SetErrorInfo(0, info); // reading takes it from the thread: give it back for the caller
    description = text.toUtf8();
    return true;
}

void CMethodTrace::begin() {
    // Drops parameters from the back, so a call with 30 keeps its first 25.
    while (parameters_.size() > kMaxParameters)
        parameters_.pop_back();
    active_ = true;
    // Runs from the constructor, where the virtual call reaches this class's WriteEntry even if a
    // derived class overrides it; end() has the same limit in the destructor.
    WriteEntry();
}

void CMethodTrace::end() {
    WriteExit();
    sink_->EndOfCall(true);
}

HRESULT CMethodTrace::WriteEntry() {
    CTraceSink& sink = *sink_;
    sink.StartElement("Method", true);
    sink.WriteAttribute("Name", std::string(methodName_));
    sink.WriteAttribute("Interface", std::string(interfaceName_));
    sink.WriteAttribute("StartTime", localStartTime());
    sink.WriteAttribute("Thread", text::printed("%d", static_cast<int>(::gettid())));
    // Taken before the parameters are written, so that writing counts towards the execution time.
    startTimestamp_ = PerformanceCounter();
    sink.WriteAttribute("Timestamp", text::printed("%llu", static_cast<unsigned long long>(startTimestamp_)));
    // Out parameters are held back until the exit; one that is neither In nor Out is written at
    // both ends.
    for (const CTraceParameter& p : parameters_)
        if (p.GetDirection() != CTraceParameter::Out) p.Write(sink);
    return S_OK;
}

HRESULT CMethodTrace::WriteExit() {
    CTraceSink& sink = *sink_;
    // Nanoseconds to seconds, read before the exit is written: 2,500,000 ns becomes 0.0025 and
    // prints as 2.500000e-03.
    const double elapsed = static_cast<double>(PerformanceCounter() - startTimestamp_) / 1e9;
    for (const CTraceParameter& p : parameters_)
        if (p.GetDirection() != CTraceParameter::In) p.Write(sink);
    // Read through the pointer only now, so the result variable must outlive this record and hold
    // its final value; a null pointer counts as S_OK.
    const HRESULT result = result_ ? *result_ : S_OK;
    sink.StartElement("HRESULT", true);
    sink.WriteAttribute("Value", text::printed("0x%08X", static_cast<unsigned>(result)));
    // The message is added only for a failing result, and peeking leaves the error on the thread
    // for the caller.
    if (std::string message; FAILED(result) && PeekErrorDescription(message))
        sink.WriteAttribute("Message", message);
    sink.EndElement(true);
    sink.StartElement("Execution", true);
    sink.WriteAttribute("ExecutionTime", text::printed("%e", elapsed));
    sink.EndElement(true);
    sink.EndElement(true); // "Method"
    // Checked after "Method" is closed, so the event fires only when the depth is back to 1.
    if (sink.Depth() == 1) sink.FireTraceEvent();
    return S_OK;
}

} // namespace framework
