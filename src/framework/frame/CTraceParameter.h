#pragma once
// One traced argument of one call: its name, its value (an output held by reference to the
// caller's variable, so the value written is the one the method produced), the array of an array
// argument, and its direction.
#include <cstdint>
#include <string>

#include "platform/Bstr.h"
#include "platform/SafeArray.h"
#include "platform/Variant.h"

namespace framework {

class CTraceSink;

class CTraceParameter {
public:
    enum Direction : std::int32_t { In = 0, Out = 1, InOut = 2 };

    CTraceParameter(std::string name, Direction direction);
    CTraceParameter(CTraceParameter&& other) noexcept;
    CTraceParameter& operator=(CTraceParameter&&) = delete;
    CTraceParameter(const CTraceParameter&) = delete;
    ~CTraceParameter();

    static CTraceParameter InBool(std::string name, VARIANT_BOOL value);
    static CTraceParameter OutBool(std::string name, VARIANT_BOOL* value);
    static CTraceParameter InLong(std::string name, LONG value);
    static CTraceParameter OutLong(std::string name, LONG* value);
    static CTraceParameter InShort(std::string name, SHORT value);
    static CTraceParameter OutShort(std::string name, SHORT* value);
    static CTraceParameter InDouble(std::string name, double value);
    static CTraceParameter OutDouble(std::string name, double* value);
    static CTraceParameter InBstr(std::string name, BSTR value);
    static CTraceParameter OutBstr(std::string name, BSTR* value);
    static CTraceParameter OutUnknown(std::string name, IUnknown** value);
    // An array passed by address: the array the caller passed in (possibly null) and the slot.
    static CTraceParameter Array(std::string name, SAFEARRAY** value, Direction direction);

    const std::string& Name() const { return name_; }
    Direction GetDirection() const { return direction_; }
    // Writes the "Parameter" element with its value attributes.
    void Write(CTraceSink& sink) const;

private:
    void WriteVariant(CTraceSink& sink) const;
    void WriteArray(CTraceSink& sink) const;

    std::string name_;
    VARIANT value_;
    SAFEARRAY* inArray_ = nullptr;
    SAFEARRAY** outArray_ = nullptr;
    Direction direction_;
};

// The "Value" and "DataType" texts of a VARIANT as the trace writes them (references read through).
void TraceValueTexts(const VARIANT& value, std::string& text, std::string& dataType);

} // namespace framework
