#pragma once
// Strings and arrays across the C boundary: C text in as a BSTR, BSTR and SAFEARRAY results out
// into the caller's buffers.
#include <new>

#include "ZeltoSwitch.h"
#include "platform/Bstr.h"
#include "platform/SafeArray.h"

namespace ivic {

// A C string argument as the BSTR a COM method takes, freed after the call; VI_NULL stays a null
// BSTR. The ANSI code page is UTF-8 here, for the thread as for the system. Running out of memory
// throws rather than pass a null BSTR for a text.
class BstrArg {
public:
    explicit BstrArg(const char* text) : text_(text ? bstrFromUtf8(text) : nullptr) {
        if (text != nullptr && text_ == nullptr) throw std::bad_alloc();
    }
    BstrArg(const BstrArg&) = delete;
    BstrArg& operator=(const BstrArg&) = delete;
    ~BstrArg() { SysFreeString(text_); }
    operator BSTR() const { return text_; }

private:
    BSTR text_;
};

// The IVI-C string-out rule for a COM text; a null BSTR reads as "".
ViInt32 copyBstrOut(BSTR text, ViInt32 bufferSize, ViChar* buffer);

// Copies a returned array of 32-bit values into the caller's array: VI_NULL array 0x80000000;
// no array returned 0 with actual size 0; otherwise the smaller of the two sizes is copied and the
// actual size says how many.
ViStatus copySafeArrayOut(SAFEARRAY* array, ViInt32 arraySize, ViInt32* callerArray, ViInt32* actualSize);

// A call's status merged with an output copy's result: the COM status unless it is 0.
inline ViStatus mergeStatus(ViStatus comStatus, ViStatus copyResult) {
    return comStatus != VI_SUCCESS ? comStatus : copyResult;
}

} // namespace ivic
