// The twelve attribute functions: look the ID up, check the type and the access, then hand the
// call to the row's accessor.
#include "ivic/api/CallBoundary.h"
#include "ivic/attributes/AttributeTable.h"
#include "ivic/status/SessionErrors.h"

namespace ivic {
namespace {

// Finds the table row for id and returns its accessor when the row holds the kind asked for. Null
// means that the failure is already reported and status holds the code to return; otherwise status
// stays as the caller set it.
template <class Access> const Access* accessOf(ViSession vi, ViAttr id, ViStatus& status) {
    const AttributeEntry* entry = findAttribute(id);
    if (entry == nullptr) {
        status = reportStatusError(vi, ZELTOSWITCH_ERROR_INVALID_ATTRIBUTE);
        return nullptr;
    }
    // The row is a variant, so get_if matches the stored type exactly and converts nothing: a row
    // holding AttributeAccess<ViReal64> that is asked for as AttributeAccess<ViInt32> gives null
    // and so the type error.
    const Access* access = std::get_if<Access>(entry);
    if (access == nullptr) status = reportStatusError(vi, ZELTOSWITCH_ERROR_INVALID_TYPE);
    return access;
}

// Args is one output pointer for a scalar attribute, or a buffer size and a buffer for a string,
// so one template serves both. These and repCap reach the accessor as given.
template <class Access, class... Args>
ViStatus getAttribute(ViSession vi, ViConstString repCap, ViAttr id, Args... args) {
    ViStatus status = VI_SUCCESS;
    const Access* access = accessOf<Access>(vi, id, status);
    if (access == nullptr) return status;
    // A row without a getter cannot be read. This comes after the ID and type checks, so asking
    // for such an attribute with the wrong type reports the type error.
    if (access->get == nullptr) return reportStatusError(vi, ZELTOSWITCH_ERROR_ATTR_NOT_READABLE);
    return access->get(vi, repCap, args...);
}

// Makes the same checks in the same order as getAttribute, but tests the setter, so an attribute
// may be readable and still refuse this call.
template <class Access, class Value>
ViStatus setAttribute(ViSession vi, ViConstString repCap, ViAttr id, Value value) {
    ViStatus status = VI_SUCCESS;
    const Access* access = accessOf<Access>(vi, id, status);
    if (access == nullptr) return status;
    if (access->set == nullptr) return reportStatusError(vi, ZELTOSWITCH_ERROR_ATTR_NOT_WRITEABLE);
    return access->set(vi, repCap, value);
}

} // namespace
} // namespace ivic

using namespace ivic;

extern "C" {

// The access type named here fixes the one attribute type this function accepts; the functions
// below differ from it in that type and in the direction.
ViStatus ZeltoSwitch_GetAttributeViInt32(ViSession vi, ViConstString repCap, ViAttr id, ViInt32* value) {
    return guardedCall(vi, [=] { return getAttribute<AttributeAccess<ViInt32>>(vi, repCap, id, value); });
}
ViStatus ZeltoSwitch_GetAttributeViInt64(ViSession vi, ViConstString repCap, ViAttr id, ViInt64* value) {
    return guardedCall(vi, [=] { return getAttribute<AttributeAccess<ViInt64>>(vi, repCap, id, value); });
}
ViStatus ZeltoSwitch_GetAttributeViReal64(ViSession vi, ViConstString repCap, ViAttr id, ViReal64* value) {
    return guardedCall(vi, [=] { return getAttribute<AttributeAccess<ViReal64>>(vi, repCap, id, value); });
}
ViStatus ZeltoSwitch_GetAttributeViBoolean(ViSession vi, ViConstString repCap, ViAttr id, ViBoolean* value) {
    return guardedCall(vi, [=] { return getAttribute<AttributeAccess<ViBoolean>>(vi, repCap, id, value); });
}
ViStatus ZeltoSwitch_GetAttributeViSession(ViSession vi, ViConstString repCap, ViAttr id, ViSession* value) {
    // Two sessions meet here: vi owns the attribute and takes any error record, while value only
    // receives the attribute's content.
    return guardedCall(vi, [=] { return getAttribute<AttributeAccess<ViSession>>(vi, repCap, id, value); });
}
ViStatus ZeltoSwitch_GetAttributeViString(ViSession vi, ViConstString repCap, ViAttr id, ViInt32 bufferSize,
                                          ViChar value[]) {
    // The copying capture copies the pointer, not the characters, so the accessor writes into the
    // caller's own buffer.
    return guardedCall(vi, [=] { return getAttribute<StringAccess>(vi, repCap, id, bufferSize, value); });
}
ViStatus ZeltoSwitch_SetAttributeViInt32(ViSession vi, ViConstString repCap, ViAttr id, ViInt32 value) {
    return guardedCall(vi, [=] { return setAttribute<AttributeAccess<ViInt32>>(vi, repCap, id, value); });
}
ViStatus ZeltoSwitch_SetAttributeViInt64(ViSession vi, ViConstString repCap, ViAttr id, ViInt64 value) {
    return guardedCall(vi, [=] { return setAttribute<AttributeAccess<ViInt64>>(vi, repCap, id, value); });
}
ViStatus ZeltoSwitch_SetAttributeViReal64(ViSession vi, ViConstString repCap, ViAttr id, ViReal64 value) {
    return guardedCall(vi, [=] { return setAttribute<AttributeAccess<ViReal64>>(vi, repCap, id, value); });
}
ViStatus ZeltoSwitch_SetAttributeViBoolean(ViSession vi, ViConstString repCap, ViAttr id, ViBoolean value) {
    return guardedCall(vi, [=] { return setAttribute<AttributeAccess<ViBoolean>>(vi, repCap, id, value); });
}
ViStatus ZeltoSwitch_SetAttributeViSession(ViSession vi, ViConstString repCap, ViAttr id, ViSession value) {
    return guardedCall(vi, [=] { return setAttribute<AttributeAccess<ViSession>>(vi, repCap, id, value); });
}
ViStatus ZeltoSwitch_SetAttributeViString(ViSession vi, ViConstString repCap, ViAttr id,
                                          ViConstString value) {
    // StringAccess serves both directions: its getter takes a size and a buffer, its setter only
    // the text.
    return guardedCall(vi, [=] { return setAttribute<StringAccess>(vi, repCap, id, value); });
}

} // extern "C"
