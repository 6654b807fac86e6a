/*
 * Builds a module from a two-entry object map and drives it through registration, per-user
 * installation, class object serving and interface table access. For registration,
 * expectedRegistration works out every registry line from the module path, classesContent dumps
 * the real keys in the same form, and both sort their result so that whole vectors can be
 * compared. The registry is state shared by the tests, so the fixture resets it before and after
 * each one. The last test stands outside the fixture and checks how an environment variable sets
 * the DLL search folder on process attach.
 */
#include "framework/module/CZeltoSwitchModule.h"
#include "framework/module/ModuleScripts.h"
#include "platform/Activation.h"
#include "platform/Environment.h"
#include "platform/support/TestInterfaces.h"
#include "support/RegistryDump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace framework {
namespace {
using Lines = std::vector<std::string>;

// The tests also use an id with 0599 in its second group, which the object map does not hold, to
// stand for an unknown class.
constexpr CLSID kDriverClass = makeGuid("6A1C2E10-0500-4D5E-9F00-000000000500");
constexpr CLSID kChannelClass = makeGuid("6A1C2E10-0501-4D5E-9F00-000000000501");

// The last member of an entry decides whether clients may create the class: the channel class is
// registered like the driver class but never served. The template numbers 3 and 4 come back from
// value(), so a test can tell which class an object was made from.
std::vector<ObjectMapEntry> testObjectMap() {
    return {{kDriverClass, "ZeltoSwitch", &ComCreator<TestValueObject<3>>, true},
            {kChannelClass, "ZeltoSwitchChannel", &ComCreator<TestValueObject<4>>, false}};
}

// Every key and value the scripts write for the test object map, below a classes root.
Lines expectedRegistration(const std::string& module) {
    // Each line is either a bare key path, a path with " @ = value" for the key's default value,
    // or a path with " @Name = value" for a named one.
    const std::string appId = guidToString(kZeltoSwitchAppId);
    const std::string lib = guidToString(kZeltoSwitchTypeLibId);
    // Cuts at the last slash, so "/opt/x/lib.so" gives "/opt/x". Without a slash rfind returns
    // npos and the whole text is kept.
    const std::string folder = module.substr(0, module.rfind('/'));
    Lines lines{"AppID",
                "AppID\\" + appId,
                "AppID\\" + appId + " @ = ZeltoSwitchLib",
                "AppID\\ZeltoSwitch.dll",
                "AppID\\ZeltoSwitch.dll @AppID = " + appId,
                "CLSID",
                "TypeLib",
                "TypeLib\\" + lib,
                "TypeLib\\" + lib + "\\4.3",
                "TypeLib\\" + lib + "\\4.3 @ = ZeltoSwitchLib",
                "TypeLib\\" + lib + "\\4.3\\0",
                "TypeLib\\" + lib + "\\4.3\\0\\win32",
                "TypeLib\\" + lib + "\\4.3\\0\\win32 @ = " + module,
                "TypeLib\\" + lib + "\\4.3\\FLAGS",
                "TypeLib\\" + lib + "\\4.3\\FLAGS @ = 0",
                "TypeLib\\" + lib + "\\4.3\\HELPDIR",
                "TypeLib\\" + lib + "\\4.3\\HELPDIR @ = " + folder};
    // Both classes get the same 22 lines, whether creatable or not. With the 17 lines above that
    // makes 61 for the whole map.
    for (const auto& [clsid, name] : {std::pair{kDriverClass, std::string("ZeltoSwitch")},
                                      std::pair{kChannelClass, std::string("ZeltoSwitchChannel")}}) {
        const std::string id = guidToString(clsid);
        const std::string key = "CLSID\\" + id;
        // The version-independent name, for example "ZeltoSwitch.ZeltoSwitchChannel"; the
        // versioned one adds ".1", and CurVer points from the first to the second.
        const std::string progId = "ZeltoSwitch." + name;
        const Lines more{key,
                         key + " @ = " + name + " Class",
                         key + " @AppID = " + appId,
                         key + "\\InprocServer32",
                         key + "\\InprocServer32 @ = " + module,
                         key + "\\InprocServer32 @ThreadingModel = Both",
                         key + "\\ProgID",
                         key + "\\ProgID @ = " + progId + ".1",
                         key + "\\TypeLib",
                         key + "\\TypeLib @ = " + lib,
                         key + "\\VersionIndependentProgID",
                         key + "\\VersionIndependentProgID @ = " + progId,
                         progId,
                         progId + " @ = " + name + " Class",
                         progId + "\\CLSID",
                         progId + "\\CLSID @ = " + id,
                         progId + "\\CurVer",
                         progId + "\\CurVer @ = " + progId + ".1",
                         progId + ".1",
                         progId + ".1 @ = " + name + " Class",
                         progId + ".1\\CLSID",
                         progId + ".1\\CLSID @ = " + id};
        lines.insert(lines.end(), more.begin(), more.end());
    }
    // Vector equality depends on order, so this must stay the same plain string sort that
    // classesContent uses.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Everything below a classes root, one dump per top-level key.
Lines classesContent(HKEY root, const std::string& prefix = "") {
    Lines all;
    // Only these top-level keys are looked at, so a class added to the object map needs its two
    // program ids added here as well.
    for (const char* top :
         {"AppID", "CLSID", "TypeLib", "ZeltoSwitch.ZeltoSwitch", "ZeltoSwitch.ZeltoSwitch.1",
          "ZeltoSwitch.ZeltoSwitchChannel", "ZeltoSwitch.ZeltoSwitchChannel.1"}) {
        // Cutting the prefix makes hives comparable: with "Software\Classes\" the first 17
        // characters go and "Software\Classes\CLSID" becomes "CLSID", just as it reads below
        // HKEY_CLASSES_ROOT.
        for (std::string line : dumpRegistryKey(root, prefix + top))
            all.push_back(line.substr(prefix.size()));
    }
    std::sort(all.begin(), all.end());
    return all;
}

// Resetting on both sides keeps a test from seeing keys of an earlier one and from leaving its own
// behind, even when an ASSERT ends it early.
class ModuleFixture : public testing::Test {
protected:
    void SetUp() override { registryUseFolder(""); }
    void TearDown() override { registryUseFolder(""); }
};

TEST_F(ModuleFixture, RegistersExactlyTheScriptsAndUnregistersThemAgain) {
    CZeltoSwitchModule module(testObjectMap());
    ASSERT_FALSE(module.modulePath().empty());
    ASSERT_EQ(module.DllRegisterServer(), S_OK);
    // The same content has to appear twice: here through the merged classes view, and next in the
    // machine hive that was really written.
    EXPECT_EQ(classesContent(HKEY_CLASSES_ROOT), expectedRegistration(module.modulePath()));
    EXPECT_EQ(classesContent(HKEY_LOCAL_MACHINE, "Software\\Classes\\"),
              expectedRegistration(module.modulePath()))
        << "machine-wide registration";
    EXPECT_EQ(dumpRegistryKey(HKEY_CURRENT_USER, "Software\\Classes"), Lines{});

    // A second registration rewrites the class key whole: a stray subkey goes.
    ASSERT_TRUE(
        writeRegistryText(HKEY_CLASSES_ROOT, "CLSID\\" + guidToString(kDriverClass) + "\\Stray", "", "x"));
    ASSERT_EQ(module.DllRegisterServer(), S_OK);
    EXPECT_EQ(classesContent(HKEY_CLASSES_ROOT), expectedRegistration(module.modulePath()));

    // A class the module does not own keeps the CLSID container in use, so unregistering has to
    // remove its own subkeys one by one and not the container.
    ASSERT_TRUE(
        writeRegistryText(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-0000000000AA}", "", "other"));
    ASSERT_EQ(module.DllUnregisterServer(), S_OK);
    EXPECT_EQ(classesContent(HKEY_CLASSES_ROOT),
              (Lines{"AppID", "CLSID", "CLSID\\{00000000-0000-0000-0000-0000000000AA}",
                     "CLSID\\{00000000-0000-0000-0000-0000000000AA} @ = other", "TypeLib"}))
        << "the shared containers and other classes stay";
    EXPECT_EQ(module.DllUnregisterServer(), S_OK) << "unregistering twice is fine";
}

// The switch is the whole word "user" in either case: "users", an empty command line and a null
// one all install for the machine.
TEST_F(ModuleFixture, InstallWithUserRegistersForTheCurrentUserOnly) {
    struct Case {
        const char16_t* commandLine;
        bool perUser;
    };
    for (const Case& c : {Case{u"USER", true}, Case{u"user", true}, Case{u"users", false}, Case{u"", false},
                          Case{nullptr, false}}) {
        // Uninstalling leaves the three container keys behind, so without a reset the "users" case
        // would still find those of the "user" case below HKEY_CURRENT_USER.
        registryUseFolder("");
        CZeltoSwitchModule module(testObjectMap());
        ASSERT_EQ(module.DllInstall(TRUE, c.commandLine), S_OK);
        EXPECT_EQ(module.perUserRegistration(), c.perUser);
        const Lines expected = expectedRegistration(module.modulePath());
        EXPECT_EQ(classesContent(HKEY_CURRENT_USER, "Software\\Classes\\"), c.perUser ? expected : Lines{});
        EXPECT_EQ(classesContent(HKEY_LOCAL_MACHINE, "Software\\Classes\\"), c.perUser ? Lines{} : expected);
        EXPECT_EQ(classesContent(HKEY_CLASSES_ROOT), expected) << "the classes view shows either";

        // The null command line no longer says "user", so the module has to remember its earlier
        // choice. Were it to fall back to the machine hive, the per-user keys would survive and
        // show up in the next check.
        ASSERT_EQ(module.DllInstall(FALSE, nullptr), S_OK) << "uninstall stays per user once switched";
        EXPECT_EQ(classesContent(HKEY_CLASSES_ROOT), (Lines{"AppID", "CLSID", "TypeLib"}));
    }
}

TEST_F(ModuleFixture, RegistrationFailureIsReturnedAndInstallUndoesIt) {
    // The process id keeps test processes running side by side out of each other's folder;
    // remove_all then clears what an earlier process with the same id may have left.
    const auto folder =
        std::filesystem::temp_directory_path() / ("zelto-module-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the damaged file is complete on
    // disk before the registry is pointed at the folder.
    std::ofstream(folder / "HKLM.json") << "damaged";
    registryUseFolder(folder.string());
    CZeltoSwitchModule module(testObjectMap());
    const HRESULT unwritable = HRESULT_FROM_WIN32(ERROR_CANTWRITE);
    EXPECT_EQ(module.DllRegisterServer(), unwritable);
    EXPECT_EQ(module.DllInstall(TRUE, u"machine"), unwritable);
    EXPECT_EQ(module.UpdateRegistry(kDriverClass, true), unwritable);
    // The class lookup comes before any writing: an id outside the object map gives its own error
    // even though the registry cannot be written.
    EXPECT_EQ(module.UpdateRegistry(makeGuid("6A1C2E10-0599-4D5E-9F00-000000000599"), true),
              CLASS_E_CLASSNOTAVAILABLE);
    // Moves the registry off the folder before the folder is deleted.
    registryUseFolder("");
    std::filesystem::remove_all(folder);
}

TEST_F(ModuleFixture, ServesClassObjectsOnlyForCreatableClasses) {
    CZeltoSwitchModule module(testObjectMap());
    // Declared after the module, so the references held here are released before the module is
    // destroyed.
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(module.DllGetClassObject(kDriverClass, IClassFactory::iid, reinterpret_cast<void**>(&factory)),
              S_OK);
    CComPtr<ITestValue> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, ITestValue::iid, reinterpret_cast<void**>(&object)), S_OK);
    EXPECT_EQ(object->value(), 3);
    EXPECT_EQ(module.DllCanUnloadNow(), S_FALSE) << "a live object keeps the library";
    // The factory is still referenced at this point, which is why S_OK below shows that only
    // objects and server locks count.
    object.Release();
    EXPECT_EQ(module.DllCanUnloadNow(), S_OK) << "a cached factory does not";
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(module.DllCanUnloadNow(), S_FALSE);
    // Balances the lock above, so that the module ends with no lock held.
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);

    struct Case {
        CLSID clsid;
        HRESULT hr;
    };
    for (const Case& c :
         {Case{kChannelClass, CLASS_E_CLASSNOTAVAILABLE},
          Case{makeGuid("6A1C2E10-0599-4D5E-9F00-000000000599"), CLASS_E_CLASSNOTAVAILABLE}}) {
        // Starts as a non-null value, so that finding nullptr afterwards proves the failed call
        // cleared the output itself.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(module.DllGetClassObject(c.clsid, IClassFactory::iid, &out), c.hr);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(module.DllGetClassObject(kDriverClass, IClassFactory::iid, nullptr), E_POINTER);
    // The class is known here but its class object has no ITestValue, so the error concerns the
    // interface and not the class.
    void* wrong = nullptr;
    EXPECT_EQ(module.DllGetClassObject(kDriverClass, ITestValue::iid, &wrong), E_NOINTERFACE);

    // Creation by class id finds the module's class through the class table.
    ASSERT_EQ(CoCreateInstance(kDriverClass, nullptr, CLSCTX_ALL, ITestValue::iid,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_EQ(object->value(), 3);
    // The same class that DllGetClassObject refuses with CLASS_E_CLASSNOTAVAILABLE counts as not
    // registered when asked for by id.
    void* channel = nullptr;
    EXPECT_EQ(CoCreateInstance(kChannelClass, nullptr, CLSCTX_ALL, ITestValue::iid, &channel),
              REGDB_E_CLASSNOTREG);
}

TEST_F(ModuleFixture, ConcurrentRequestsShareOneFactory) {
    CZeltoSwitchModule module(testObjectMap());
    constexpr int kThreads = 8;
    // Sized before the threads start and never resized, so each thread writes its own slot without
    // a lock; the joins below make all slots readable here.
    std::vector<IClassFactory*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            module.DllGetClassObject(kDriverClass, IClassFactory::iid, reinterpret_cast<void**>(&seen[t]));
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Every successful call handed out its own reference to the one factory, hence one Release per
    // slot afterwards.
    for (IClassFactory* factory : seen) {
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory, seen.front());
    }
    for (IClassFactory* factory : seen)
        factory->Release();
}

TEST_F(ModuleFixture, GlobalInterfaceTableIsTheProcessTable) {
    CZeltoSwitchModule module(testObjectMap());
    EXPECT_EQ(module.GetGITPtr(nullptr), E_POINTER);
    CComPtr<IGlobalInterfaceTable> first, second;
    ASSERT_EQ(module.GetGITPtr(&first), S_OK);
    // Asks the platform directly, so equal pointers mean the module passes on the process-wide
    // table and keeps none of its own.
    ASSERT_EQ(getGlobalInterfaceTable(IGlobalInterfaceTable::iid, reinterpret_cast<void**>(&second)), S_OK);
    EXPECT_EQ(first.p, second.p);
}

// The search folder and the variable both belong to the process, so each case sets both before
// attaching. Attaching returns TRUE in all four cases, even when the value is ignored.
TEST(ZeltoLibraryLoad, LibraryFolderVariableSetsTheSearchFolderWhenItFits) {
    SetDllDirectoryA(nullptr);
    ::unsetenv("ZELTOLIBDIR32");
    EXPECT_EQ(zeltoLibraryProcessAttach(nullptr), TRUE);
    EXPECT_EQ(dllSearchDirectory(), "") << "unset leaves the search path alone";

    ::setenv("ZELTOLIBDIR32", "/opt/zelto/lib", 1);
    EXPECT_EQ(zeltoLibraryProcessAttach(nullptr), TRUE);
    EXPECT_EQ(dllSearchDirectory(), "/opt/zelto/lib");

    // The limit lies between this length and the next: 1023 characters and a terminator take 1024
    // bytes, while 1024 characters would need 1025.
    SetDllDirectoryA(nullptr);
    ::setenv("ZELTOLIBDIR32", std::string(1023, 'a').c_str(), 1);
    EXPECT_EQ(zeltoLibraryProcessAttach(nullptr), TRUE);
    EXPECT_EQ(dllSearchDirectory().size(), 1023u) << "1023 characters fit";

    // Needed for the check below: the 1023-character folder of the previous case would otherwise
    // still be set when the longer value is ignored.
    SetDllDirectoryA(nullptr);
    ::setenv("ZELTOLIBDIR32", std::string(1024, 'a').c_str(), 1);
    EXPECT_EQ(zeltoLibraryProcessAttach(nullptr), TRUE);
    EXPECT_EQ(dllSearchDirectory(), "") << "a value that does not fit is ignored";
    ::unsetenv("ZELTOLIBDIR32");
}
} // namespace
} // namespace framework
