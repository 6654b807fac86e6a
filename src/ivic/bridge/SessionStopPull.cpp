/*
 * Follows a session handle to its driver object's stop line and pulls that line, returning early
 * with `pull_` empty whenever a step on the way fails.
 */
#include "ivic/bridge/SessionStopPull.h"

#include "driver/object/StopLineSource.h"
#include "ivic/bridge/GlobalTable.h"
#include "ivic/bridge/SessionBridge.h"
#include "platform/IviSession.h"

namespace ivic {

SessionStopPull::SessionStopPull(ViSession vi) {
    ViUInt32 cookie = 0;
    if (IviSession_GetDataPtr(vi, &cookie) != VI_SUCCESS || cookie == 0) return;
    // COM has to be ready on the calling thread before the global table can be opened there.
    if (FAILED(ensureComInitialized())) return;
    CComPtr<IGlobalInterfaceTable> table;
    if (FAILED(openGlobalTable(table)) || !table) return;
    if (FAILED(table->GetInterfaceFromGlobal(cookie, IUnknown::iid, reinterpret_cast<void**>(&driver_))) ||
        !driver_)
        return;
    CComPtr<IZeltoStopLineSource> source;
    if (FAILED(driver_->QueryInterface(IZeltoStopLineSource::iid, reinterpret_cast<void**>(&source))) ||
        !source)
        return;
    if (StopLine* line = source->GetStopLine()) pull_.emplace(*line);
}

} // namespace ivic
