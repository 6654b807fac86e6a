#pragma once
// The declarations are public: a COM client uses them (include/ZeltoCom/ComTypes.h).
#include "ZeltoCom/ComTypes.h"
