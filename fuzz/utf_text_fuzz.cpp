// Feeds arbitrary bytes to the text conversions, as UTF-8 and as UTF-16 units. After one
// conversion the text is well formed, so a second round trip must change nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string wide = utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string narrow = utf16ToUtf8(wide);
    if (utf8ToUtf16(narrow) != wide) std::abort();

    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    const std::string fromUnits = utf16ToUtf8(units);
    if (utf16ToUtf8(utf8ToUtf16(fromUnits)) != fromUnits) std::abort();
    return 0;
}
