// Feeds arbitrary text to the reader of registry hive files, which other processes write. A text
// that is read must write back to a hive that reads again to the same text; nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/RegistryTree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto hive = registryFromJson(text);
    if (!hive) return 0;
    const std::string written = registryToJson(*hive);
    const auto again = registryFromJson(written);
    if (!again || registryToJson(*again) != written) std::abort();
    return 0;
}
