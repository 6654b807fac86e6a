#include "ivic/bridge/StringMarshal.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ivic/status/StatusTable.h"
#include "platform/IviStringOut.h"

namespace ivic {

ViInt32 copyBstrOut(BSTR text, ViInt32 bufferSize, ViChar* buffer) {
    // A short text of ASCII characters, what most results are, is the same bytes in UTF-8: it is
    // narrowed on the stack in one pass, up to its first NUL. Anything else goes through the full
    // conversion.
    char narrow[256];
    const UINT length = SysStringLen(text);
    std::size_t n = 0;
    for (; n < length; ++n) {
        const OLECHAR c = text[n];
        if (c == u'\0') break;
        if (c >= 0x80 || n == sizeof narrow)
            return ivi::copyStringOut(bstrToAnsiText(text), bufferSize, buffer);
        narrow[n] = static_cast<char>(c);
    }
    return ivi::copyStringOut(std::string_view(narrow, n), bufferSize, buffer);
}

ViStatus copySafeArrayOut(SAFEARRAY* array, ViInt32 arraySize, ViInt32* callerArray, ViInt32* actualSize) {
    if (callerArray == nullptr) return kGenericFailure;
    if (actualSize != nullptr) *actualSize = 0;
    if (array == nullptr) return VI_SUCCESS;
    LONG upper = 0;
    if (FAILED(SafeArrayGetUBound(array, 1, &upper))) return kGenericFailure;
    // A negative caller size is read as room for nothing.
    const LONG count = upper + 1;
    const LONG copied = std::max<LONG>(0, std::min<LONG>(arraySize, count));
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) return kGenericFailure;
    if (copied > 0) std::memcpy(callerArray, data, static_cast<std::size_t>(copied) * sizeof(ViInt32));
    if (FAILED(SafeArrayUnaccessData(array))) return kGenericFailure;
    if (actualSize != nullptr) *actualSize = copied;
    return VI_SUCCESS;
}

} // namespace ivic
