/*
 * Turns a failure of the driver core into the HRESULT of the running call; an unexpected error is
 * first wrapped as a core exception, so both kinds end in the same reporter call.
 */
#include "driver/frame/CoreCall.h"

#include "framework/errors/CErrorReporter.h"
#include "link/device/LinkErrors.h"
#include "link/errors/ErrorManager.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"

namespace driver {

HRESULT reportCoreException(framework::CNode& node, const Wardek::ZeltoException& e) {
    framework::CErrorReporter* reporter = node.GetErrorReporter();
    const HRESULT code = static_cast<HRESULT>(e.code());
    // With no reporter the bare code has to carry the failure, and a 0 returned here would read as
    // S_OK.
    if (!reporter) return code != 0 ? code : DISP_E_EXCEPTION;
    return reporter->ReportHResult(code, "ZeltoSwitch: " + e.text());
}

HRESULT reportUnexpected(framework::CNode& node, const std::string& what) {
    // The built-in message tables are only read, so one formatter serves every thread.
    const ErrorCode code = E_ZELTOSWITCH_INTERNAL;
    return reportCoreException(
        node, Wardek::ZeltoException(code, linkErrorTexts(nullptr).formatMessage(code, what)));
}

} // namespace driver
