#pragma once
// The declarations are public: a COM client uses them (include/ZeltoCom/HResult.h).
#include "ZeltoCom/HResult.h"
