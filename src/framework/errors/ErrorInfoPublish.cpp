// The one place where a report becomes the thread's COM error information.
#include "framework/errors/CErrorReporter.h"
#include "framework/errors/ProgId.h"
#include "framework/frame/CMethodKey.h"
#include "platform/ComPtr.h"
#include "platform/ErrorInfo.h"
#include "platform/Utf.h"

namespace framework {

// The result is settled first and returned on every path, so a caller gets the report's code even
// when no error object can be made; the thread's error information is then left as it was.
HRESULT CErrorReporter::Publish(const ErrorDetails& details) {
    const HRESULT result = details.hr == 0 ? DISP_E_EXCEPTION : details.hr;
    CComPtr<ICreateErrorInfo> created;
    if (FAILED(CreateErrorInfo(&created)) || !created) return result;
    created->SetGUID(details.call ? details.call->iid : GUID_NULL);
    if (std::string progId = ProgIdOfClass(clsid_); !progId.empty())
        created->SetSource(utf8ToUtf16(progId).c_str());
    // Context and file are set together or not at all.
    if (details.helpContext != 0 && !details.helpFile.empty()) {
        created->SetHelpContext(details.helpContext);
        created->SetHelpFile(utf8ToUtf16(details.helpFile).c_str());
    }
    created->SetDescription(utf8ToUtf16(details.description).c_str());
    // The object is filled through ICreateErrorInfo, but the thread takes an IErrorInfo, hence the
    // query for the second interface.
    CComQIPtr<IErrorInfo> info(created);
    if (info) SetErrorInfo(0, info);
    return result;
}

// Reading removes the error from the thread, so a second call in a row returns empty text;
// PeekErrorDescription is the variant that puts it back.
std::string CErrorReporter::PendingErrorDescription() {
    CComPtr<IErrorInfo> info;
    // Compared with S_OK because "no error object" is reported as S_FALSE, which FAILED would let
    // through.
    if (GetErrorInfo(0, &info) != S_OK || !info) return std::string();
    CComBSTR description;
    if (FAILED(info->GetDescription(&description))) return std::string();
    return description.toUtf8();
}

} // namespace framework
