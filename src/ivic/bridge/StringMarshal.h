#pragma once
// Strings and arrays across the C boundary: C text in as a BSTR, BSTR and SAFEARRAY results out
// into the caller's buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "ZeltoSwitch.h"
#include "platform/Bstr.h"
#include "platform/SafeArray.h"

namespace ivic {

// A C string argument as the BSTR a COM method takes, freed after the call; VI_NULL stays a null
// BSTR. The ANSI code page is UTF-8 here, for the thread as for the system. A short text of ASCII
// characters (a channel name, say) is laid out in the argument itself, length prefix, characters and
// NUL as a BSTR has them, since a COM method only reads the strings it is given; any other text is
// converted into an allocated BSTR. Running out of memory throws rather than pass a null BSTR.
class BstrArg {
public:
    explicit BstrArg(const char* text) {
        if (text == nullptr || layOutInline(text)) return;
        allocated_ = bstrFromUtf8(text);
        if (allocated_ == nullptr) throw std::bad_alloc();
        text_ = allocated_;
    }
    BstrArg(const BstrArg&) = delete;
    BstrArg& operator=(const BstrArg&) = delete;
    ~BstrArg() { SysFreeString(allocated_); }
    operator BSTR() const { return text_; }

private:
    static constexpr std::size_t kInline = 62; // characters

    bool layOutInline(const char* text) {
        OLECHAR* chars = inline_ + 2; // after the four-byte length
        std::size_t n = 0;
        for (; text[n] != '\0'; ++n) {
            const auto byte = static_cast<unsigned char>(text[n]);
            if (n == kInline || byte >= 0x80) return false;
            chars[n] = byte;
        }
        chars[n] = u'\0';
        const auto bytes = static_cast<std::uint32_t>(n * sizeof(OLECHAR));
        std::memcpy(inline_, &bytes, sizeof bytes);
        text_ = chars;
        return true;
    }

    alignas(std::uint32_t) OLECHAR inline_[2 + kInline + 1];
    BSTR text_ = nullptr;
    BSTR allocated_ = nullptr;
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
