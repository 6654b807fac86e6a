#pragma once
// How the product hooks hand core results to a COM caller: a narrow text as a new BSTR, a
// sequence of 32-bit values as a one-dimensional VT_I4 SAFEARRAY from 0. A value the caller passed
// in through an [in,out] argument is freed only once its replacement is complete, so that no call
// leaks it and a failed call leaves it as it was.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bstr.h"
#include "platform/SafeArray.h"

namespace framework {
class CNode;
}

namespace driver {

// S_OK, or message 20 when the BSTR cannot be allocated.
HRESULT StoreText(framework::CNode& node, const std::string& text, BSTR* out);
// As StoreText, freeing what the caller passed in.
HRESULT ReplaceText(framework::CNode& node, const std::string& text, BSTR* inOut);
// S_OK; message 20 when the array cannot be created; an array whose data cannot be reached
// raises the driver's internal error "Failed to convert vector to SAFEARRAY".
HRESULT ReplaceArray(framework::CNode& node, const std::vector<std::int32_t>& values, SAFEARRAY** inOut);

} // namespace driver
