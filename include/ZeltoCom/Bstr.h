#pragma once
// Stand-in for the Automation string BSTR: UTF-16 text that carries its byte length in the four
// bytes in front of the first character and a NUL after the last one, so it may hold embedded NULs.
// A null BSTR is a valid value of its own (length 0) and is not the same as an allocated empty one.
#include "ZeltoCom/RequiresCxx20.h"

#include "ZeltoCom/ComTypes.h"
#include "ZeltoCom/Export.h"
#include "ZeltoCom/HResult.h"

using BSTR = OLECHAR*;

// Null `text` gives a null BSTR.
ZELTOCOM_API BSTR SysAllocString(const OLECHAR* text);
// `length` characters from `text`; a null `text` gives that many zero characters. Null when out of memory.
ZELTOCOM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `bytes` raw bytes (an odd count is kept); a null `text` gives zero bytes.
ZELTOCOM_API BSTR SysAllocStringByteLen(const char* text, UINT bytes);
// Replace *target by a new copy and free the old one (a null text gives null). FALSE (target
// unchanged) when out of memory.
ZELTOCOM_API INT SysReAllocString(BSTR* target, const OLECHAR* text);
ZELTOCOM_API INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
ZELTOCOM_API void SysFreeString(BSTR text);
// 0 for a null BSTR.
ZELTOCOM_API UINT SysStringLen(BSTR text);
ZELTOCOM_API UINT SysStringByteLen(BSTR text);
