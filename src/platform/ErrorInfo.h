#pragma once
// The declarations are public: a COM client uses them (include/ZeltoCom/ErrorInfo.h).
#include "ZeltoCom/ErrorInfo.h"
#include "platform/Bstr.h"
#include "platform/Unknown.h"

namespace com::detail {
// The calling thread's error object, or null: the slot SetErrorInfo fills and GetErrorInfo empties.
extern thread_local constinit IErrorInfo* threadErrorInfo;
} // namespace com::detail

// SetErrorInfo(0, nullptr) for the layers above: a slot that is already empty, as it is at the start
// of nearly every call, is left without a call.
inline void ClearErrorInfo() {
    if (com::detail::threadErrorInfo != nullptr) SetErrorInfo(0, nullptr);
}
