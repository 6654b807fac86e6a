#pragma once
// The declarations are public: a COM client uses them (include/ZeltoCom/Unknown.h).
#include "ZeltoCom/Unknown.h"
#include "platform/Guid.h"
