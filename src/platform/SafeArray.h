#pragma once
// SAFEARRAY and its calls are public (include/ZeltoCom/SafeArray.h).
#include "ZeltoCom/SafeArray.h"
#include "platform/Variant.h"

// The element count over all dimensions.
ULONG safeArrayElementCount(const SAFEARRAY* psa);
