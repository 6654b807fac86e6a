#pragma once
// The declarations are public: a COM client uses them (include/ZeltoCom/ComPtr.h).
#include "ZeltoCom/ComPtr.h"
#include "platform/Unknown.h"
