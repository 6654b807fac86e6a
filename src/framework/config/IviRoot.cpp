#include "framework/config/IviRoot.h"

#include <vector>

#include "platform/HResult.h"
#include "platform/Registry.h"

namespace framework {

std::string IviStandardRootDir() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\IVI", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::string();
    std::vector<BYTE> data(260);
    DWORD type = REG_NONE, size = static_cast<DWORD>(data.size());
    LSTATUS status = RegQueryValueExA(key, "IviStandardRootDir", nullptr, &type, data.data(), &size);
    RegCloseKey(key);
    // Taken only as a complete string: a value that does not end with its terminating zero is ignored.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0 ||
        data[size - 1] != 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(data.data()), size - 1);
}

} // namespace framework
