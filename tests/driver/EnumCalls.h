#pragma once
// Tests keep their tables of enum members as plain 32-bit values: these call a typed-enum member
// with a LONG and give its value back as a LONG, leaving the out value as the member left it.
#include "ZeltoSwitchInterfaces.h"
#include "ivic/bridge/MemberArgument.h"

namespace drvtest {

template <auto Put, class I> HRESULT putLong(I* itf, LONG value) {
    return (itf->*Put)(static_cast<ivic::LastArgumentOf<Put>>(value));
}
template <auto Get, class I> HRESULT getLong(I* itf, LONG* value) {
    auto typed = static_cast<ivic::OutValueOf<Get>>(*value);
    HRESULT hr = (itf->*Get)(&typed);
    *value = static_cast<LONG>(typed);
    return hr;
}

} // namespace drvtest
