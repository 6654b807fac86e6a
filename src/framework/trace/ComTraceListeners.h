#pragma once
// Trace listeners as COM classes registered in the framework's component category, each called
// late-bound through its "OnTraceEvent" method.
#include "framework/trace/CTraceSink.h"
#include "platform/Guid.h"

namespace framework {

// The component category a listener class registers under.
inline constexpr CATID CATID_TraceListeners = makeGuid("3F8E2B71-5C4D-4A9E-8B1F-6D2C7E9A0B35");

class ComTraceListenerFinder : public ITraceListenerFinder {
public:
    // The category manager must be there; a listener class that cannot be made or has no IDispatch
    // is left out.
    HRESULT FindListeners(std::vector<std::shared_ptr<ITraceListener>>& found) override;
};

} // namespace framework
