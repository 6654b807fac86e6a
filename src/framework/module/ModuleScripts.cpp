/*
 * Holds the registry keys and values of the COM server as three constant trees, which differ
 * between classes only through the %...% placeholders filled in at registration. Each tree is a
 * function-local static, built on the first call and handed out by reference, so a caller never
 * sees a half-built one. The initialiser at the end of the file calls all three while the library
 * loads, so later calls only read.
 */
#include "framework/module/ModuleScripts.h"

namespace framework {
namespace {
using Removal = RegistryScriptKey::Removal;
}

// The AppID parent key is shared with other COM servers and so is marked NoRemove; the two keys
// below it belong to this library.
const RegistryScript& appIdScript() {
    static const RegistryScript script{
        {"AppID",
         Removal::NoRemove,
         nullptr,
         {},
         {{"%APPID%", Removal::Normal, "ZeltoSwitchLib", {}, {}},
          {"ZeltoSwitch.dll", Removal::Normal, nullptr, {{"AppID", "%APPID%"}}, {}}}},
    };
    return script;
}

// With CLASS "ZeltoSwitchChannel" the versioned ProgID is "ZeltoSwitch.ZeltoSwitchChannel.1", and
// CurVer in the unversioned key leads to it. Those names are repeated under the class id, so both
// sides must change together. "Both" lets COM create the object directly in a single-threaded or a
// multithreaded apartment.
const RegistryScript& classScript() {
    static const RegistryScript script{
        {"ZeltoSwitch.%CLASS%.1",
         Removal::Normal,
         "%CLASS% Class",
         {},
         {{"CLSID", Removal::Normal, "%CLSID%", {}, {}}}},
        {"ZeltoSwitch.%CLASS%",
         Removal::Normal,
         "%CLASS% Class",
         {},
         {{"CLSID", Removal::Normal, "%CLSID%", {}, {}},
          {"CurVer", Removal::Normal, "ZeltoSwitch.%CLASS%.1", {}, {}}}},
        {"CLSID",
         Removal::NoRemove,
         nullptr,
         {},
         {{"%CLSID%",
           Removal::ForceRemove,
           "%CLASS% Class",
           {{"AppID", "%APPID%"}},
           {{"ProgID", Removal::Normal, "ZeltoSwitch.%CLASS%.1", {}, {}},
            {"VersionIndependentProgID", Removal::Normal, "ZeltoSwitch.%CLASS%", {}, {}},
            {"InprocServer32", Removal::Normal, "%MODULE%", {{"ThreadingModel", "Both"}}, {}},
            {"TypeLib", Removal::Normal, "%TYPELIB%", {}, {}}}}}},
    };
    return script;
}

// The nesting gives TypeLib, library id, version, locale "0", then win32 with the module's path.
const RegistryScript& typeLibScript() {
    static const RegistryScript script{
        {"TypeLib",
         Removal::NoRemove,
         nullptr,
         {},
         {{"%TYPELIB%",
           Removal::Normal,
           nullptr,
           {},
           {{kTypeLibVersion,
             Removal::Normal,
             "ZeltoSwitchLib",
             {},
             {{"0", Removal::Normal, nullptr, {}, {{"win32", Removal::Normal, "%MODULE%", {}, {}}}},
              {"FLAGS", Removal::Normal, "0", {}, {}},
              {"HELPDIR", Removal::Normal, "%MODULEDIR%", {}, {}}}}}}}},
    };
    return script;
}

namespace {
// Made while the library loads (see platform/ForkGuard.h).
[[maybe_unused]] const bool scriptsMadeAtLoad = (appIdScript(), classScript(), typeLibScript(), true);
} // namespace

} // namespace framework
