/*
 * Serves the COM classes of an object map: it hands out their class factories and writes or
 * removes their registry entries. The constructor makes and registers the factories and then
 * publishes the module through current(); DllGetClassObject afterwards only looks them up.
 * Registration picks a registry root with openClassesRoot, by the perUser flag that DllInstall can
 * set, and runs scripts against it with the module's path and identifiers filled in. The process
 * attach function stands apart, setting the library search folder from the environment and
 * reporting a failed initialisation.
 */
#include "framework/module/CZeltoSwitchModule.h"

#include "framework/module/ModuleScripts.h"
#include "platform/Activation.h"
#include "platform/Environment.h"
#include "platform/Utf.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>

namespace framework {
namespace {
// Null before a module is constructed and after the current one is destroyed, so users of
// current() must allow for null.
std::atomic<CZeltoSwitchModule*> currentModule{nullptr};

// The file this code was loaded from: the shared library, or the program it is linked into.
std::string ownPath() {
    // The address of this very function identifies the file that contains it. Links are resolved
    // where possible; otherwise the loader's own name for the file is returned, and an empty
    // string when the lookup fails.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ownPath), &info) == 0 || info.dli_fname == nullptr) return {};
    char resolved[4096];
    if (::realpath(info.dli_fname, resolved) != nullptr) return resolved;
    return info.dli_fname;
}

std::string folderOf(const std::string& path) {
    // "/opt/lib/a.so" gives "/opt/lib"; a path without a slash, or with its only slash in front,
    // gives an empty string.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool isUserCommand(LPCOLESTR commandLine) {
    if (commandLine == nullptr) return false;
    std::string text = utf16ToUtf8(commandLine);
    // The bytes pass as unsigned char because tolower is undefined for negative values, which
    // UTF-8 bytes above 127 could otherwise be. The whole text must match: "User" does, "user "
    // does not.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text == "user";
}
} // namespace

// The initialisers read the member objectMap, since the parameter has been moved from; objectMap
// must therefore be declared before factories. A class whose factory or registration fails is
// passed over, and the others are still set up.
CZeltoSwitchModule::CZeltoSwitchModule(std::vector<ObjectMapEntry> map)
    : objectMap(std::move(map)), factories(objectMap.size()), path(ownPath()) {
    for (const ObjectMapEntry& entry : objectMap) {
        if (!entry.creatable) continue;
        CComPtr<IClassFactory> factory;
        DWORD cookie = 0;
        if (SUCCEEDED(classFactory(entry, &factory)) &&
            SUCCEEDED(CoRegisterClassObject(entry.clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                            &cookie)))
            classTableCookies.push_back(cookie);
    }
    // A failure is not reported here; git stays null and GetGITPtr answers for it.
    CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IGlobalInterfaceTable::iid,
                     reinterpret_cast<void**>(&git));
    // Published last, so that current() does not return a module whose factories are still being
    // made.
    currentModule.store(this);
}

CZeltoSwitchModule::~CZeltoSwitchModule() {
    // The exchange clears the pointer only if it still names this module, so a module constructed
    // later stays current. It needs a local copy because a failed exchange overwrites its expected
    // value.
    CZeltoSwitchModule* self = this;
    currentModule.compare_exchange_strong(self, nullptr);
    for (DWORD cookie : classTableCookies)
        CoRevokeClassObject(cookie);
}

CZeltoSwitchModule* CZeltoSwitchModule::current() {
    return currentModule.load();
}

LONG CZeltoSwitchModule::Lock() {
    return comModuleLock();
}
LONG CZeltoSwitchModule::Unlock() {
    return comModuleUnlock();
}
LONG CZeltoSwitchModule::GetLockCount() const {
    return comModuleLockCount();
}

// Called by the constructor only, for each creatable class; the entry points read what it made.
HRESULT CZeltoSwitchModule::classFactory(const ObjectMapEntry& entry, IClassFactory** factory) {
    // The index comes from the entry's address, so the caller must pass a reference into objectMap
    // and not a copy. The third entry gives 2, and its factory goes into factories[2], where
    // DllGetClassObject looks for it.
    const auto index = static_cast<std::size_t>(&entry - objectMap.data());
    const HRESULT hr =
        createClassFactory(entry.create, IClassFactory::iid, reinterpret_cast<void**>(factory));
    if (SUCCEEDED(hr)) factories[index] = *factory;
    return hr;
}

HRESULT CZeltoSwitchModule::DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (initFailed) return E_UNEXPECTED;
    for (std::size_t i = 0; i < objectMap.size(); ++i) {
        const ObjectMapEntry& entry = objectMap[i];
        if (!entry.creatable || entry.create == nullptr || entry.clsid != clsid) continue;
        // Only a factory that could not be made at load (out of memory) is missing.
        if (!factories[i]) return E_OUTOFMEMORY;
        const HRESULT hr = factories[i]->QueryInterface(riid, object);
        // A success without a pointer is turned into an error, so a caller that sees success can
        // use the object.
        if (SUCCEEDED(hr) && *object == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CZeltoSwitchModule::DllCanUnloadNow() const {
    return GetLockCount() == 0 ? S_OK : S_FALSE;
}

// In the per-user case the key is opened here and the caller must close it. The predefined root
// must not be closed, which is why callers compare root with HKEY_CLASSES_ROOT before RegCloseKey.
LSTATUS CZeltoSwitchModule::openClassesRoot(HKEY& root) const {
    root = HKEY_CLASSES_ROOT;
    if (!perUser.load()) return ERROR_SUCCESS;
    return RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &root, nullptr);
}

// Both directions use the same script and replacements, so unregistering addresses the same keys
// that registering wrote.
HRESULT CZeltoSwitchModule::runClassScript(HKEY root, const ObjectMapEntry& entry, bool doRegister) const {
    const RegistryReplacements replacements{{"APPID", guidToString(kZeltoSwitchAppId)},
                                            {"MODULE", path},
                                            {"CLASS", entry.className},
                                            {"CLSID", guidToString(entry.clsid)},
                                            {"TYPELIB", guidToString(kZeltoSwitchTypeLibId)}};
    return doRegister ? registerScript(root, classScript(), replacements)
                      : unregisterScript(root, classScript(), replacements);
}

// The thread locale the registration would switch to the system default changes nothing here:
// the registry keeps no per-locale data.
HRESULT CZeltoSwitchModule::DllRegisterServer() {
    HKEY root = nullptr;
    const LSTATUS opened = openClassesRoot(root);
    if (opened != ERROR_SUCCESS) return HRESULT_FROM_WIN32(opened);
    // The order is application id, classes, type library. The first failure stops the rest and
    // leaves what was already written; DllInstall is the caller that undoes it.
    HRESULT hr = registerScript(root, appIdScript(), {{"APPID", guidToString(kZeltoSwitchAppId)}});
    for (const ObjectMapEntry& entry : objectMap) {
        if (FAILED(hr)) break;
        hr = runClassScript(root, entry, true);
    }
    if (SUCCEEDED(hr)) {
        hr = registerScript(root, typeLibScript(),
                            {{"TYPELIB", guidToString(kZeltoSwitchTypeLibId)},
                             {"MODULE", path},
                             {"MODULEDIR", folderOf(path)}});
    }
    if (root != HKEY_CLASSES_ROOT) RegCloseKey(root);
    return hr;
}

HRESULT CZeltoSwitchModule::DllUnregisterServer() {
    HKEY root = nullptr;
    const LSTATUS opened = openClassesRoot(root);
    if (opened != ERROR_SUCCESS) return HRESULT_FROM_WIN32(opened);
    HRESULT hr = S_OK;
    // The application id, which the classes share, goes last. A failure on the way keeps the
    // entries not yet reached.
    for (const ObjectMapEntry& entry : objectMap) {
        hr = runClassScript(root, entry, false);
        if (FAILED(hr)) break;
    }
    if (SUCCEEDED(hr))
        hr = unregisterScript(root, typeLibScript(), {{"TYPELIB", guidToString(kZeltoSwitchTypeLibId)}});
    if (SUCCEEDED(hr))
        hr = unregisterScript(root, appIdScript(), {{"APPID", guidToString(kZeltoSwitchAppId)}});
    if (root != HKEY_CLASSES_ROOT) RegCloseKey(root);
    return hr;
}

HRESULT CZeltoSwitchModule::DllInstall(BOOL install, LPCOLESTR commandLine) {
    // The flag must be set before either branch, since both choose their root by it. Nothing here
    // sets it back, so later registry calls on this module stay per user.
    if (isUserCommand(commandLine)) perUser.store(true);
    if (!install) return DllUnregisterServer();
    const HRESULT hr = DllRegisterServer();
    // The result of the undo is dropped on purpose of the return value: the caller gets the error
    // that made the registration fail.
    if (FAILED(hr)) DllUnregisterServer();
    return hr;
}

// Touches the entries of one class only, leaving the application id and the type library as they
// are. A class missing from the map is answered without opening a key.
HRESULT CZeltoSwitchModule::UpdateRegistry(REFCLSID clsid, bool doRegister) {
    for (const ObjectMapEntry& entry : objectMap) {
        if (entry.clsid != clsid) continue;
        HKEY root = nullptr;
        const LSTATUS opened = openClassesRoot(root);
        if (opened != ERROR_SUCCESS) return HRESULT_FROM_WIN32(opened);
        const HRESULT hr = runClassScript(root, entry, doRegister);
        if (root != HKEY_CLASSES_ROOT) RegCloseKey(root);
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CZeltoSwitchModule::GetGITPtr(IGlobalInterfaceTable** table) {
    if (table == nullptr) return E_POINTER;
    *table = nullptr;
    if (!git) return E_OUTOFMEMORY; // the constructor could not make it
    return git.CopyTo(table);
}

BOOL zeltoLibraryProcessAttach(const CZeltoSwitchModule* module) {
    char folder[1024];
    // The call returns the length without the terminator when the value fits, and the size needed
    // with it when it does not: 1023 characters return 1023 and are used, 1024 return 1025 and are
    // not. Zero can mean unset, empty or failed, which only the last error tells apart.
    const DWORD length = GetEnvironmentVariableA("ZELTOLIBDIR32", folder, sizeof folder);
    if (length == 0) {
        // Unset, or set to nothing: the search path stays as it is.
        const DWORD error = GetLastError();
        if (error != ERROR_ENVVAR_NOT_FOUND && error != ERROR_SUCCESS) return FALSE;
    } else if (length < sizeof folder) {
        SetDllDirectoryA(folder);
    }
    // A value that does not fit (length >= the buffer) is ignored.
    if (module != nullptr && module->initializationFailed()) return FALSE;
    return TRUE;
}

} // namespace framework
