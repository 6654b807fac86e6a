#pragma once
// The COM server module of the driver library: its object map of COM classes, the class factories
// made for them, the lock count that tells whether the library may be unloaded, registration with
// the module's registry scripts (machine-wide, or per user after DllInstall with "user"), and the
// process's Global Interface Table for the layers above. The exported entry points of the library
// forward to the one module of the process (`current()`).
#include "platform/ComObject.h"
#include "platform/GlobalInterfaceTable.h"
#include "platform/Registry.h"

#include <atomic>
#include <string>
#include <vector>

namespace framework {

struct ObjectMapEntry {
    CLSID clsid;
    const char* className;     // "ZeltoSwitch", "ZeltoSwitchChannel", ...
    ComCreatorFunction create; // makes an instance (null: none from the module)
    bool creatable;            // served with a class factory through DllGetClassObject
};

class CZeltoSwitchModule {
public:
    // Files the class factory of every creatable class in the process's class table, so that
    // creation by class id finds the classes of a library that is linked in as well as loaded.
    explicit CZeltoSwitchModule(std::vector<ObjectMapEntry> objectMap);
    ~CZeltoSwitchModule();
    CZeltoSwitchModule(const CZeltoSwitchModule&) = delete;
    CZeltoSwitchModule& operator=(const CZeltoSwitchModule&) = delete;

    // The module the exported entry points use: the one most recently built and still alive.
    static CZeltoSwitchModule* current();

    // Count of live COM objects and server locks; each returns the new count.
    LONG Lock();
    LONG Unlock();
    LONG GetLockCount() const;

    HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
    HRESULT DllCanUnloadNow() const;
    HRESULT DllRegisterServer();
    HRESULT DllUnregisterServer();
    HRESULT DllInstall(BOOL install, LPCOLESTR commandLine);
    // Runs or removes one class's script (what a class's UpdateRegistry asks of the module).
    HRESULT UpdateRegistry(REFCLSID clsid, bool doRegister);

    // The process's Global Interface Table with a new reference.
    HRESULT GetGITPtr(IGlobalInterfaceTable** table);

    bool perUserRegistration() const { return perUser.load(); }
    const std::string& modulePath() const { return path; }
    bool initializationFailed() const { return initFailed; }

private:
    HRESULT classFactory(const ObjectMapEntry& entry, IClassFactory** factory);
    HRESULT runClassScript(HKEY root, const ObjectMapEntry& entry, bool doRegister) const;
    // HKEY_CLASSES_ROOT, or the user's classes key after a per-user install (closed by the caller
    // when it is not a predefined root).
    LSTATUS openClassesRoot(HKEY& root) const;

    // Made whole by the constructor and only read afterwards, so the entry points take no lock: a
    // lock of the module that another thread held at a fork would stay held in the child for good.
    std::vector<ObjectMapEntry> objectMap;
    std::vector<CComPtr<IClassFactory>> factories; // one slot per object-map entry
    std::vector<DWORD> classTableCookies;
    CComPtr<IGlobalInterfaceTable> git;
    std::atomic<bool> perUser{false};
    std::string path;
    bool initFailed = false; // a std::mutex cannot fail to be made, so this stays false
};

// The process-attach work of the library's entry callback: when "ZELTOLIBDIR32" is set and fits
// in 1023 characters, it becomes the folder libraries loaded later are searched in first.
// FALSE when the module's initialisation failed.
BOOL zeltoLibraryProcessAttach(const CZeltoSwitchModule* module);

} // namespace framework
