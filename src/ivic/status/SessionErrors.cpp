#include "ivic/status/SessionErrors.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "ivic/status/StatusTable.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/ErrorInfo.h"
#include "platform/IviSession.h"

namespace ivic {
namespace {

std::string hexText(const char* what, std::uint32_t value) {
    char text[48];
    std::snprintf(text, sizeof text, "%s 0x%08X", what, static_cast<unsigned>(value));
    return text;
}

ViStatus recordErrorInfo(ViSession vi, ViStatus status, IErrorInfo& info) {
    BSTR description = nullptr;
    std::string text;
    if (SUCCEEDED(info.GetDescription(&description))) text = bstrToAnsiText(description);
    SysFreeString(description);
    return setSessionError(vi, status, text.c_str());
}

} // namespace

std::string internalErrorText(std::string_view what) {
    std::string text = statusMessage(kInternalError);
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, what);
    return text;
}

namespace {
// Whether a message-table text holds an insert to fill ("%1" to "%9", "%s").
bool hasInsert(std::string_view text) {
    for (std::size_t at = text.find('%'); at != std::string_view::npos && at + 1 < text.size();
         at = text.find('%', at + 1)) {
        const char next = text[at + 1];
        if (next == 's' || (next >= '1' && next <= '9')) return true;
    }
    return false;
}
} // namespace

std::string ownStatusText(ViStatus status) {
    const char* text = statusMessage(status);
    if (*text != '\0' && !hasInsert(text)) return text;
    return internalErrorText(hexText("status", static_cast<std::uint32_t>(status)));
}

namespace detail {
thread_local constinit bool recordWritten = false;
} // namespace detail

// The one writer of records: the text is settled first, then written with its status in one step
// under the record's lock.
ViStatus setSessionError(ViSession vi, ViStatus status, const char* text) {
    detail::recordWritten = true;
    std::string own;
    if (text == nullptr || *text == '\0') {
        own = ownStatusText(status);
        text = own.c_str();
    }
    // A handle the session services do not know has no record of its own: its caller reads
    // VI_NULL's.
    if (IviSession_SetError(vi, status, text) == ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE && vi != VI_NULL)
        IviSession_SetError(VI_NULL, status, text);
    return status;
}

void keepErrorForNull(ViSession vi) {
    ViStatus code = VI_SUCCESS;
    const ViInt32 needed = IviSession_GetError(vi, 0, &code, nullptr);
    if (code >= 0 || needed <= 0) return;
    std::string text(static_cast<std::size_t>(needed), '\0');
    IviSession_GetError(vi, needed, &code, text.data());
    text.resize(text.find('\0'));
    setSessionError(VI_NULL, code, text.c_str());
}

ViStatus setErrorFromErrorInfo(ViSession vi, ViStatus status) {
    CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK || !info) return status;
    return recordErrorInfo(vi, status, *info);
}

ViStatus statusFromOtherHResult(ViSession vi, HRESULT hr) {
    const std::optional<ViStatus> mapped = statusForHResult(hr);
    const ViStatus status = mapped.value_or(kGenericFailure);
    CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) == S_OK && info) return recordErrorInfo(vi, status, *info);
    // Without the object's text, a result that has no status of its own is named in the record;
    // a mapped one gets its status's text where the call ends.
    if (!mapped) return reportUnexpectedResult(vi, hr);
    return status;
}

ViStatus reportUnexpectedResult(ViSession vi, HRESULT hr) {
    return setSessionError(vi, kGenericFailure,
                           internalErrorText(hexText("HRESULT", static_cast<std::uint32_t>(hr))).c_str());
}

ViStatus reportStatusError(ViSession vi, ViStatus status) {
    return setSessionError(vi, status, nullptr);
}

ViStatus reportSelectorError(ViSession vi, ViStatus status) {
    const char* text = nullptr;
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
        break;
    }
    return setSessionError(vi, status, text);
}

} // namespace ivic
