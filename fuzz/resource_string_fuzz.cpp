// Resource names come from the user: splitting and normalising must never crash, whatever the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/device/ResourceString.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    for (std::string s : splitResourceList(name)) {
        try {
            normalizeResourceHost(s);
        } catch (const ResourceStringError&) {
            continue;
        }
        std::string slotText;
        splitResourceSlots(s, slotText);
        escapePercent(s);
    }
    return 0;
}
