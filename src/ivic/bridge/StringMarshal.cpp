#include "ivic/bridge/StringMarshal.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "ivic/status/StatusTable.h"
#include "platform/IviStringOut.h"

namespace ivic {

namespace {

// Copies the leading units that are ASCII characters other than NUL, narrowed to bytes, and returns
// how many. Four units are tested and narrowed at once where a little-endian machine reads them
// as one word: none has a bit above the low seven, and none is zero (the word test for a zero lane
// can also fire above a true zero lane, which the unit loop then finds).
std::size_t narrowAscii(const OLECHAR* units, std::size_t count, char* out) {
    std::size_t n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kAboveAscii = 0xFF80FF80FF80FF80u;
        constexpr std::uint64_t kLaneOnes = 0x0001000100010001u;
        constexpr std::uint64_t kLaneTops = 0x8000800080008000u;
        for (; n + 4 <= count; n += 4) {
            std::uint64_t word;
            std::memcpy(&word, units + n, sizeof word);
            if ((word & kAboveAscii) != 0 || ((word - kLaneOnes) & ~word & kLaneTops) != 0) break;
            const std::uint64_t pairs = (word | (word >> 8)) & 0x0000FFFF0000FFFFu;
            const auto bytes = static_cast<std::uint32_t>(pairs | (pairs >> 16));
            std::memcpy(out + n, &bytes, sizeof bytes);
        }
    }
    for (; n < count; ++n) {
        const OLECHAR c = units[n];
        if (c == u'\0' || c >= 0x80) break;
        out[n] = static_cast<char>(c);
    }
    return n;
}

} // namespace

ViInt32 copyBstrOut(BSTR text, ViInt32 bufferSize, ViChar* buffer) {
    // A text of ASCII characters, what most results are, is the same bytes in UTF-8, up to its first
    // NUL. A buffer with room for all of its units and a NUL takes it narrowed straight in; a text
    // that turns out to hold other units is converted in full and copied over what was narrowed,
    // which it starts with. A smaller buffer, or a size query, takes a short ASCII text narrowed on
    // the stack first.
    const std::size_t length = SysStringLen(text);
    constexpr auto kLargest = static_cast<std::size_t>(std::numeric_limits<ViInt32>::max() - 1);
    const bool roomForAll = bufferSize < 0 || static_cast<std::size_t>(bufferSize) > length;
    const bool direct = buffer != nullptr && roomForAll && length <= kLargest;
    char narrow[256];
    const std::size_t n = direct ? narrowAscii(text, length, buffer)
                                 : narrowAscii(text, std::min(length, sizeof narrow), narrow);
    if (n < length && text[n] != u'\0') return ivi::copyStringOut(bstrToAnsiText(text), bufferSize, buffer);
    if (!direct) return ivi::copyStringOut(std::string_view(narrow, n), bufferSize, buffer);
    buffer[n] = '\0';
    return VI_SUCCESS;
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
