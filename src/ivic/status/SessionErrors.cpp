#include "ivic/status/SessionErrors.h"

#include <string>

#include "ivic/status/StatusTable.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/ErrorInfo.h"
#include "platform/IviSession.h"

namespace ivic {

ViStatus setSessionError(ViSession vi, ViStatus status, const char* text) {
    IviSession_SetError(vi, status, text);
    return status;
}

ViStatus setErrorFromErrorInfo(ViSession vi, ViStatus status) {
    CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK || !info) return status;
    BSTR description = nullptr;
    std::string text;
    if (SUCCEEDED(info->GetDescription(&description))) text = bstrToAnsiText(description);
    SysFreeString(description);
    return setSessionError(vi, status, text.c_str());
}

ViStatus statusFromOtherHResult(ViSession vi, HRESULT hr) {
    return setErrorFromErrorInfo(vi, statusForHResult(hr).value_or(kGenericFailure));
}

ViStatus reportStatusError(ViSession vi, ViStatus status) {
    return setSessionError(vi, status, statusMessage(status));
}

ViStatus reportSelectorError(ViSession vi, ViStatus status) {
    const char* text = "";
    switch (status) {
    case ZELTOSWITCH_ERROR_INVALID_NUMBER_OF_LEVELS_IN_SELECTOR:
        text = "Invalid or inconsistent number of levels specified in repeated capability selector.";
        break;
    case ZELTOSWITCH_ERROR_INVALID_RANGE_IN_SELECTOR:
        text = "Invalid range specified in repeated capability selector.";
        break;
    case ZELTOSWITCH_ERROR_BADLY_FORMED_SELECTOR:
        text = "The repeated capability selector is badly-formed.";
        break;
    default:
        text = statusMessage(status);
        break;
    }
    ViStatus stored = IviSession_SetError(vi, status, text);
    return stored != VI_SUCCESS ? stored : status;
}

} // namespace ivic
