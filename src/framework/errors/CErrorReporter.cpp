/*
 * Carries a report from message id to published error. The id's text is formatted first, the extra
 * text is appended, and RaiseErrorOf, supplied by the derived class, adds the code and help
 * context before Publish sets the thread's error information. ReportHResult skips the table and
 * goes straight to Publish. The running call is looked up only on the way through RaiseError; a
 * refused call brings its own key instead.
 */
#include "framework/errors/CErrorReporter.h"

#include <cstdio>

#include "framework/errors/MessageTable.h"
#include "framework/frame/CMethodKey.h"
#include "framework/text/AsciiText.h"
#include "framework/tree/TreeShare.h"
#include "platform/MessageInserts.h"

namespace framework {

// Leaves the call and the help fields at their defaults, so such a report carries the all-zero
// interface id and no help.
HRESULT CErrorReporter::ReportHResult(HRESULT hr, const std::string& text) {
    ErrorDetails details;
    details.hr = hr;
    details.description = text;
    return Publish(details);
}

HRESULT CErrorReporter::ReportErrorV(int id, const std::vector<std::string>& inserts) {
    return ReportErrorExV(id, std::string(), inserts);
}

HRESULT CErrorReporter::ReportErrorExV(int id, const std::string& extra,
                                       const std::vector<std::string>& inserts) {
    std::string text;
    // A failure here has already been published by the formatter, so its code is returned without
    // raising a second error over it.
    if (HRESULT hr = FormatMessageFromTable(id, inserts, text); FAILED(hr)) return hr;
    if (!extra.empty()) text += "\r\n" + extra;
    return RaiseError(id, text);
}

HRESULT CErrorReporter::ReportRefusedCall(int id, const CMethodKey& call) {
    std::string text;
    if (HRESULT hr = FormatMessageFromTable(id, {}, text); FAILED(hr)) return hr;
    return RaiseErrorOf(id, text, &call);
}

HRESULT CErrorReporter::FormatMessageFromTable(int id, const std::vector<std::string>& inserts,
                                               std::string& text) {
    if (const MessageEntry* entry = findMessage(id)) {
        // Trimmed after the inserts are in, so blanks left at the ends by an empty insert go as
        // well.
        text = text::trim(expandMessageInserts(entry->text, inserts));
        return S_OK;
    }
    char buffer[500];
    std::snprintf(buffer, sizeof buffer,
                  "Internal Error: Unable to retrieve and format error message from message table.\n"
                  "Resource ID = %d\nLanguage ID = %d\nReason = '%s'",
                  id, 0, "The message id is not in the message table.");
    // Code 0 becomes DISP_E_EXCEPTION in Publish, a failing code, which is what makes the callers
    // above stop.
    return ReportHResult(0, buffer);
}

// Follows the same mapping as a real report but publishes nothing: an unknown id gives
// E_UNEXPECTED, an entry with code 0 gives DISP_E_EXCEPTION.
HRESULT CErrorReporter::ResultOfId(int id) {
    const MessageEntry* entry = findMessage(id);
    HRESULT hr = entry ? entry->hr : E_UNEXPECTED;
    return hr == 0 ? DISP_E_EXCEPTION : hr;
}

const CMethodKey* CErrorReporter::CurrentCall() const {
    return calls_ ? calls_->Current() : nullptr;
}

// Gives the full method name, with "get_" or "put_" kept, and empty text when no call is running.
std::string CErrorReporter::CurrentMethodName() const {
    const CMethodKey* call = CurrentCall();
    return call ? call->methodName : std::string();
}

} // namespace framework
