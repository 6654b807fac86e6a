#pragma once
// The declarations are public: a COM client uses them (include/ZeltoCom/ErrorInfo.h).
#include "ZeltoCom/ErrorInfo.h"
#include "platform/Bstr.h"
#include "platform/Unknown.h"
