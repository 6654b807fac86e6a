// The driver's enum formatter: command texts of enum values through the converter registry.
#include "framework/enums/EnumCommandConverter.h"
#include "framework/frame/CMethodKey.h"
#include "framework/text/AsciiText.h"
#include "framework/tree/CDriver.h"

namespace framework {
namespace {

constexpr int kUnrecoverableFailure = 2, kInvalidValue = 8, kUnexpectedResponse = 23;

// The running call's member key goes along with the enum name, so the registry can pick a
// converter for that member. Outside a call the key is empty.
const IEnumCommandConverter* converterFor(CDriver& driver, const std::string& enumType) {
    const CMethodKey* call = driver.CurrentCallContext();
    return FindEnumCommandConverter(enumType, call ? call->memberKey : std::string());
}

// Empty outside a call, so an error raised there carries no method name.
std::string runningMethod(CDriver& driver) {
    const CMethodKey* call = driver.CurrentCallContext();
    return call ? call->methodName : std::string();
}

} // namespace

HRESULT CDriver::EnumValueToCommand(const std::string& enumType, std::int32_t value, std::string& command) {
    const IEnumCommandConverter* converter = converterFor(*this, enumType);
    if (!converter) return ReportErrorEx(kUnrecoverableFailure, "Unrecognized enum name '" + enumType + "'.");
    // The command text may depend on the model. A value of 7 without a command is reported with
    // the inserts "7", the running method's name and "nVal".
    if (!converter->ValueToCommand(GetModel(), value, command))
        return ReportError(kInvalidValue, text::printed("%d", value), runningMethod(*this), "nVal");
    return S_OK;
}

HRESULT CDriver::EnumCommandToValue(const std::string& enumType, const std::string& command,
                                    std::int32_t& value) {
    const IEnumCommandConverter* converter = converterFor(*this, enumType);
    if (!converter) return ReportErrorEx(kUnrecoverableFailure, "Unrecognized enum name '" + enumType + "'.");
    // An enum name without a converter fails with a different id from a text the converter
    // rejects, so callers can tell the two apart.
    if (!converter->CommandToValue(GetModel(), command, value))
        return ReportErrorEx(kUnexpectedResponse,
                             "Unexpected value '" + command + "' for enum '" + enumType + "'.");
    return S_OK;
}

std::int32_t CDriver::EnumLongestCommand(const std::string& enumType) {
    const IEnumCommandConverter* converter = converterFor(*this, enumType);
    // Nothing is reported for an unknown enum; it gives 0, as a negative length does, so the
    // result is never below zero.
    std::int32_t longest = converter ? converter->LongestCommandLength() : 0;
    return longest < 0 ? 0 : longest;
}

} // namespace framework
