#pragma once
// The content of a registry key as sorted lines, for tests that check exact registry content:
// "Key\Sub" for each key and "Key\Sub @Name = text" (or "= dword:N", "= hex:..") for each value,
// "@" alone naming the default value.
#include "platform/Registry.h"

#include <string>
#include <vector>

std::vector<std::string> dumpRegistryKey(HKEY root, const std::string& path);
// Writes one REG_SZ value (with its NUL), creating the key; false on any failure.
bool writeRegistryText(HKEY root, const std::string& path, const char* name, const std::string& text);
// The REG_SZ text of a value, or "<missing>".
std::string readRegistryText(HKEY root, const std::string& path, const char* name);
