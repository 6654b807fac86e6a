/*
 * Turns a registry key and everything below it into text lines a test can compare, and writes or
 * reads single text values. The dump opens the key, walks its values and then its subkeys
 * recursively into one shared vector, and sorts that vector at the end, so the result does not
 * depend on enumeration order. The writer stores a text with its terminating NUL, and both reading
 * paths drop that last byte again.
 */
#include "support/RegistryDump.h"
#include "platform/HResult.h"

#include <algorithm>
#include <cstdio>

namespace {
void dump(HKEY key, const std::string& path, std::vector<std::string>& out) {
    out.push_back(path);
    for (DWORD i = 0;; ++i) {
        char name[256];
        // Set again on each pass, as the call overwrites it with the length of the name found;
        // size below likewise.
        DWORD nameLength = sizeof name;
        DWORD type = 0;
        BYTE data[1024];
        DWORD size = sizeof data;
        if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        std::string line = path + " @" + name + " = ";
        if (type == REG_SZ && size > 0) {
            // The stored size counts the NUL: "abc" takes 4 bytes and gives 3 characters. A text
            // value of size 0 goes to the hex branch instead and gives a bare "hex:".
            line += std::string(reinterpret_cast<char*>(data), size - 1);
        } else if (type == REG_DWORD && size == 4) {
            DWORD value;
            std::copy(data, data + 4, reinterpret_cast<BYTE*>(&value));
            line += "dword:" + std::to_string(value);
        } else {
            line += "hex:";
            for (DWORD b = 0; b < size; ++b) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", data[b]);
                line += hex;
            }
        }
        out.push_back(line);
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameLength = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY child = nullptr;
        // A subkey that cannot be opened leaves no line, and the walk goes on with the next index.
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
        dump(child, path + "\\" + name, out);
        RegCloseKey(child);
    }
}
} // namespace

// A key that cannot be opened gives no lines at all, while an existing empty key gives one, its
// path.
std::vector<std::string> dumpRegistryKey(HKEY root, const std::string& path) {
    std::vector<std::string> out;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
    dump(key, path, out);
    RegCloseKey(key);
    std::sort(out.begin(), out.end());
    return out;
}

bool writeRegistryText(HKEY root, const std::string& path, const char* name, const std::string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LSTATUS status = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                          static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

std::string readRegistryText(HKEY root, const std::string& path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
    char data[1024];
    DWORD size = sizeof data;
    DWORD type = 0;
    const LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    // The check for size 0 also keeps the subtraction below from wrapping around.
    if (status != ERROR_SUCCESS || type != REG_SZ || size == 0) return "<missing>";
    return std::string(data, size - 1);
}
