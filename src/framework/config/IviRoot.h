#pragma once
// Where the IVI shared components keep their files on this machine.
#include <string>

namespace framework {

// The company named in this library's version information, and the folder of the framework's
// maker that stands in when the company has no folder of its own.
inline constexpr const char* kCompanyName = "Zelto";
inline constexpr const char* kFrameworkMakerFolder = "IviDriverFramework";

// The IVI standard root folder ("IviStandardRootDir" under HKLM "SOFTWARE\IVI"), or empty.
std::string IviStandardRootDir();

} // namespace framework
