#pragma once
// The registration scripts of the COM server, as data: the AppID script, the one class script
// every class of the object map runs with its own name and class id, and the keys that stand for
// the type library (no type-library binary is built, so only its keys are written).
#include "platform/Guid.h"
#include "platform/Registrar.h"

namespace framework {

// The identifiers the module itself owns.
inline constexpr GUID kZeltoSwitchAppId = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F00000A0");
inline constexpr GUID kZeltoSwitchTypeLibId = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F00000A1");
inline constexpr const char* kTypeLibVersion = "4.3";

// Replacements: APPID, MODULE (the library's path), and for the class script CLASS (the class
// name, "ZeltoSwitchChannel"), CLSID and TYPELIB; for the type library MODULEDIR (its folder).
const RegistryScript& appIdScript();
const RegistryScript& classScript();
const RegistryScript& typeLibScript();

} // namespace framework
