/*
 * Asks COM for the class's registered ProgID and returns it as UTF-8, or empty text on failure.
 */
#include "framework/errors/ProgId.h"

#include "platform/Activation.h"
#include "platform/Utf.h"

namespace framework {

std::string ProgIdOfClass(const CLSID& clsid) {
    LPOLESTR progId = nullptr;
    if (FAILED(ProgIDFromCLSID(clsid, &progId)) || !progId) return std::string();
    std::string text = utf16ToUtf8(progId);
    // The caller owns the returned string; it is freed only after the copy above.
    CoTaskMemFree(progId);
    return text;
}

} // namespace framework
