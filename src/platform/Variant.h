#pragma once
// VARIANT and its calls are public (include/ZeltoCom/Variant.h).
#include "ZeltoCom/Variant.h"
#include "platform/Bstr.h"

// Whether `vt` names a type this platform keeps in a VARIANT (with its array and reference forms).
bool isValidVariantType(VARTYPE vt);
