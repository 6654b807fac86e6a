/*
 * Copies the error object's fields into a plain value with UTF-8 strings, so that tests can
 * compare them without holding COM references.
 */
#pragma once
// Reads (and so takes) the calling thread's COM error information, for comparing in tests.
#include <string>

#include "platform/ComPtr.h"
#include "platform/ErrorInfo.h"

namespace fwtest {

struct ErrorInfoSeen {
    bool present = false;
    GUID guid{};
    std::string source, description, helpFile;
    DWORD helpContext = 0;
};

inline ErrorInfoSeen TakeErrorInfo() {
    ErrorInfoSeen seen;
    CComPtr<IErrorInfo> info;
    // With no error pending the defaults go back and present stays false, as for a second call
    // right after a successful one.
    if (GetErrorInfo(0, &info) != S_OK || !info) return seen;
    seen.present = true;
    info->GetGUID(&seen.guid);
    CComBSTR source, description, helpFile;
    info->GetSource(&source);
    info->GetDescription(&description);
    info->GetHelpFile(&helpFile);
    info->GetHelpContext(&seen.helpContext);
    seen.source = source.toUtf8();
    seen.description = description.toUtf8();
    seen.helpFile = helpFile.toUtf8();
    return seen;
}

} // namespace fwtest
