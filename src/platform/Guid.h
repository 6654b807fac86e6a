#pragma once
// GUID, its constants and COM's conversions are public (include/ZeltoCom/Guid.h); the driver's own
// conversions to and from the registry's text form are here.
#include "ZeltoCom/Guid.h"

#include <optional>
#include <string>
#include <string_view>

// The registry form, upper-case hex in braces.
std::string guidToString(REFGUID g);
std::u16string guidToWide(REFGUID g);
// Accepts the form with or without braces, any letter case.
std::optional<GUID> guidFromString(std::string_view text);
