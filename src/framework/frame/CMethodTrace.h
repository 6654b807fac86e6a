#pragma once
// The trace record of one call: written as a "Method" element when the call starts and ends,
// while the driver's trace is open. Destroying it always passes the end of the call on to the
// sink (save, size limit, close request), traced or not.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/frame/CTraceParameter.h"
#include "framework/trace/CTraceSink.h"
#include "platform/HResult.h"

namespace framework {

class CMethodTrace {
public:
    static constexpr std::size_t kMaxParameters = 25;

    // The names must outlive the record, as the static keys of the calls do. The call frame builds
    // one for a call made while the trace is open; one made otherwise writes nothing.
    CMethodTrace(CTraceSink* sink, std::string_view interfaceName, std::string_view methodName,
                 const HRESULT* result, std::vector<CTraceParameter> parameters)
        : sink_(sink), interfaceName_(interfaceName), methodName_(methodName), result_(result),
          parameters_(std::move(parameters)) {
        if (sink_ && sink_->GetState() == CTraceSink::Open) begin();
    }
    virtual ~CMethodTrace() {
        if (!sink_) return;
        if (active_)
            end();
        else
            sink_->EndOfUntracedCall();
    }
    CMethodTrace(const CMethodTrace&) = delete;
    CMethodTrace& operator=(const CMethodTrace&) = delete;

    virtual HRESULT WriteEntry();
    virtual HRESULT WriteExit();
    bool IsActive() const { return active_; }

private:
    void begin();
    void end();

    bool active_ = false;
    CTraceSink* sink_;
    std::string_view interfaceName_, methodName_;
    const HRESULT* result_;
    std::vector<CTraceParameter> parameters_;
    std::uint64_t startTimestamp_ = 0;
};

// The high-resolution counter of the traced calls, in nanoseconds.
std::uint64_t PerformanceCounter();
// The COM error description of the calling thread, left in place; false when there is none.
bool PeekErrorDescription(std::string& description);

} // namespace framework
