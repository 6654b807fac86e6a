#include "ivic/bridge/StringMarshal.h"

#include <algorithm>
#include <cstring>

#include "ivic/status/StatusTable.h"
#include "platform/IviStringOut.h"

namespace ivic {

ViInt32 copyBstrOut(BSTR text, ViInt32 bufferSize, ViChar* buffer) {
    return ivi::copyStringOut(bstrToAnsiText(text), bufferSize, buffer);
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
