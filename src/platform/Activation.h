#pragma once
// The declarations are public: a COM client uses them (include/ZeltoCom/Activation.h).
#include "ZeltoCom/Activation.h"
#include "platform/Unknown.h"
