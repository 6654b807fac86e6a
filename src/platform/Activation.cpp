#include "platform/Activation.h"

#include "platform/ComObject.h"
#include "platform/ComponentCategories.h"
#include "platform/Environment.h"
#include "platform/ForkGuard.h"
#include "platform/GlobalInterfaceTable.h"
#include "platform/LibraryLoads.h"
#include "platform/Registry.h"
#include "platform/RuntimeCall.h"
#include "platform/TableReference.h"
#include "platform/Unload.h"
#include "platform/Utf.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {
// A registered class object, with the table's reference to it (see platform/TableReference.h).
using ClassObjectReference = com::TableReference;

struct ClassEntry {
    DWORD cookie;
    CLSID clsid;
    ClassObjectReference classObject;
};

// The class table and the libraries opened for classes, for the whole process. Like the interface
// table it stays through the process's exit, so nothing is released then; an unload gives its memory
// back once it lists nothing (see platform/Unload.h).
struct ClassTable {
    ClassTable() { forking::watchForks(); }
    std::mutex mutex;
    std::vector<ClassEntry> entries;
    DWORD nextCookie = 0x100;
    std::map<std::string, void*> libraries; // dlopen handles by path
    // The libraries opened stay loaded: their handles need not outlive the table.
    bool listsNothing() {
        std::lock_guard lock(mutex);
        return entries.empty();
    }
};

ClassTable& classTable() {
    static ClassTable* const table = new ClassTable;
    return *table;
}
// Made while the library loads (see platform/ForkGuard.h).
[[maybe_unused]] const bool classTableMadeAtLoad = (classTable(), true);
[[maybe_unused]] const bool classTableGoesAtUnload = unload::deleteAtEnd(&classTable());
} // namespace

std::mutex& forking::classTableMutex() {
    return classTable().mutex;
}

namespace {

// The platform's own classes, always there.
HRESULT builtInClassObject(REFCLSID clsid, REFIID riid, void** object, bool& found) {
    found = true;
    if (clsid == CLSID_StdGlobalInterfaceTable)
        return createClassFactory(&createGlobalInterfaceTable, riid, object);
    if (clsid == CLSID_StdComponentCategoriesMgr)
        return createClassFactory(&createComponentCategoriesManager, riid, object);
    found = false;
    return S_OK;
}

bool readDefaultText(const std::string& path, std::string& text) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size);
    if (status == ERROR_SUCCESS && size > 0)
        status = RegQueryValueExA(key, nullptr, nullptr, &type, data.data(), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    text.assign(data.begin(), data.end());
    text = text.substr(0, text.find('\0'));
    return true;
}

// A bare library name is looked for in the folder SetDllDirectoryA named before the system's path.
void* openLibrary(const std::string& path) {
    const std::string folder = dllSearchDirectory();
    if (path.find('/') == std::string::npos && !folder.empty()) {
        if (void* handle = ::dlopen((folder + "/" + path).c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    }
    return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The library serving a class, opened once for the process. It is opened outside the class table's
// lock: its initialisers run during the open and may read the registry, register class objects (a
// second copy of the driver's library does) or fork, each of which takes that lock or one a fork
// takes before it. A fork waits for the open (platform/LibraryLoads.h). Two threads that both open
// it find one handle recorded; the other one's open is given back, which only counts the library's
// references down again.
void* serverLibrary(const std::string& path) {
    ClassTable& table = classTable();
    {
        std::lock_guard lock(table.mutex);
        if (const auto it = table.libraries.find(path); it != table.libraries.end()) return it->second;
    }
    const libraryloads::UnderWay load(path);
    void* const opened = openLibrary(path);
    if (opened == nullptr) return nullptr;
    void* recorded = nullptr;
    bool first = false;
    {
        std::lock_guard lock(table.mutex);
        const auto [it, inserted] = table.libraries.emplace(path, opened);
        recorded = it->second;
        first = inserted;
    }
    if (!first) ::dlclose(opened); // the same handle, or another name's: either way one reference too many
    return recorded;
}

HRESULT inProcessServerClassObject(REFCLSID clsid, REFIID riid, void** object) {
    std::string path;
    if (!readDefaultText("CLSID\\" + guidToString(clsid) + "\\InprocServer32", path) || path.empty())
        return REGDB_E_CLASSNOTREG;
    if (libraryloads::halfMade(path)) return CO_E_ERRORINDLL; // a fork cut its load in the parent
    void* library = serverLibrary(path);
    if (library == nullptr) return CO_E_DLLNOTFOUND;
    auto entry = reinterpret_cast<DllGetClassObjectFunction>(::dlsym(library, "DllGetClassObject"));
    if (entry == nullptr) return CO_E_ERRORINDLL;
    return entry(clsid, riid, object);
}

LPOLESTR wideCopy(const std::u16string& text) {
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (out == nullptr) return nullptr;
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
    return out;
}

// Where a class object comes from: the platform's own classes, the class table, then the registry.
HRESULT classObjectOf(REFCLSID clsid, DWORD context, REFIID riid, void** object) {
    bool builtIn = false;
    HRESULT hr = builtInClassObject(clsid, riid, object, builtIn);
    if (builtIn) return hr;
    ClassObjectReference registered;
    {
        ClassTable& table = classTable();
        std::lock_guard lock(table.mutex);
        for (auto it = table.entries.rbegin(); it != table.entries.rend(); ++it) {
            if (it->clsid == clsid) {
                registered = it->classObject;
                break;
            }
        }
    }
    if (registered) return registered->QueryInterface(riid, object);
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    return inProcessServerClassObject(clsid, riid, object);
}
} // namespace

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD /*context*/, DWORD /*flags*/,
                              DWORD* cookie) {
    if (classObject == nullptr || cookie == nullptr) return E_INVALIDARG;
    return com::runtimeCall([&] {
        classObject->AddRef();
        // Made before the lock, so that a failure releases the object outside it.
        ClassEntry entry{0, clsid, com::adoptTableReference(classObject)};
        ClassTable& table = classTable();
        std::lock_guard lock(table.mutex);
        entry.cookie = table.nextCookie;
        table.entries.push_back(std::move(entry));
        *cookie = table.nextCookie++;
        return S_OK;
    });
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    return com::runtimeRelease([&] {
        ClassObjectReference revoked; // released as it goes, outside the table's mutex
        {
            ClassTable& table = classTable();
            std::lock_guard lock(table.mutex);
            for (auto it = table.entries.begin(); it != table.entries.end(); ++it) {
                if (it->cookie == cookie) {
                    revoked = std::move(it->classObject);
                    table.entries.erase(it);
                    break;
                }
            }
        }
        return revoked ? S_OK : E_INVALIDARG;
    });
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* /*serverInfo*/, REFIID riid, void** object) {
    if (object == nullptr) return E_INVALIDARG;
    *object = nullptr;
    return com::runtimeCall([&] { return classObjectOf(clsid, context, riid, object); });
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    return com::runtimeCall([&] {
        CComPtr<IClassFactory> factory;
        HRESULT hr = classObjectOf(clsid, context, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        if (FAILED(hr)) return hr;
        return factory->CreateInstance(outer, riid, object);
    });
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
    if (progId == nullptr) return E_INVALIDARG;
    *progId = nullptr;
    return com::runtimeCall([&] {
        std::string text;
        if (!readDefaultText("CLSID\\" + guidToString(clsid) + "\\ProgID", text) || text.empty())
            return REGDB_E_CLASSNOTREG;
        *progId = wideCopy(utf8ToUtf16(text));
        return *progId != nullptr ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
    if (progId == nullptr || clsid == nullptr) return E_INVALIDARG;
    return com::runtimeCall([&] {
        const std::string name = utf16ToUtf8(progId);
        if (const auto direct = guidFromString(name); direct && name.front() == '{') {
            *clsid = *direct;
            return S_OK;
        }
        std::string text;
        if (name.empty() || name.find('\\') != std::string::npos || !readDefaultText(name + "\\CLSID", text))
            return CO_E_CLASSSTRING;
        const auto parsed = guidFromString(text);
        if (!parsed) return CO_E_CLASSSTRING;
        *clsid = *parsed;
        return S_OK;
    });
}

void* CoTaskMemAlloc(std::size_t bytes) {
    return std::malloc(bytes == 0 ? 1 : bytes);
}
void* CoTaskMemRealloc(void* block, std::size_t bytes) {
    return std::realloc(block, bytes == 0 ? 1 : bytes);
}
void CoTaskMemFree(void* block) {
    std::free(block);
}
