#pragma once
// Stand-in for the system registry: a tree of keys holding typed values, reached through the
// predefined roots HKEY_LOCAL_MACHINE (the machine hive), HKEY_CURRENT_USER (the user hive) and
// HKEY_CLASSES_ROOT (the classes view: the user's "Software\Classes" over the machine's). Names
// ignore letter case but keep it. Text is UTF-8, the ANSI code page of this system.
//
// The registry lives in the process. When the environment variable ZELTO_REGISTRY_DIR names a
// folder (read at first use), the hives are kept there as "HKLM.json" and "HKCU.json": every call
// takes the folder's lock file, picks up what other processes wrote, and a change is written to a
// temporary file that then replaces the hive file, so readers never see half a hive.
#include "platform/ComTypes.h"

#include <functional>
#include <string>

struct RegistryKeyHandle;
using HKEY = RegistryKeyHandle*;
using LSTATUS = LONG;
using REGSAM = DWORD;

extern HKEY const HKEY_CLASSES_ROOT;
extern HKEY const HKEY_CURRENT_USER;
extern HKEY const HKEY_LOCAL_MACHINE;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Each returns ERROR_SUCCESS or a platform error number: ERROR_FILE_NOT_FOUND for a missing key or
// value, ERROR_ACCESS_DENIED for a write through a handle opened for reading (or deleting a key
// that still has subkeys with RegDeleteKeyA), ERROR_KEY_DELETED for a handle whose key is gone,
// ERROR_MORE_DATA when a buffer is too small (the size needed is written back),
// ERROR_NO_MORE_ITEMS at the end of an enumeration, ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER.
// A null or empty subkey means the key itself; a null or empty value name the default value.
LSTATUS RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
LSTATUS RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                        REGSAM access, void* security, HKEY* result, DWORD* disposition);
LSTATUS RegCloseKey(HKEY key);
LSTATUS RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LSTATUS RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegDeleteValueA(HKEY key, const char* name);
LSTATUS RegDeleteKeyA(HKEY key, const char* subKey);
// Deletes the subkey with everything below it; a null subkey empties the key itself.
LSTATUS RegDeleteTreeA(HKEY key, const char* subKey);
// Subkeys and values in order of their names, ignoring case. `nameLength` counts characters
// without the NUL on return and with it on entry.
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, char* keyClass,
                      DWORD* classLength, void* lastWriteTime);
LSTATUS RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, DWORD* type,
                      BYTE* data, DWORD* size);

// Points the registry at another folder ("" keeps it in the process only) and drops what it
// held; for tools and tests that need a registry of their own.
void registryUseFolder(const std::string& folder);

// Runs the registry calls `calls` makes as one write (a registration script): with a folder, no
// other process's call comes between them, and it sees all of their changes or none. The status
// is the one `calls` returns, or the failure to lock or save the folder's files.
LSTATUS registryRunAsOne(const std::function<LSTATUS()>& calls);
