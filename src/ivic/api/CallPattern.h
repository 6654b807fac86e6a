#pragma once
// The shape every exported function shares: check its pointers, fetch one interface, call one
// COM method with its strings as BSTRs, map the result, and write the outputs when the call did
// not fail.
#include "ZeltoSwitchInterfaces.h"
#include "ivic/api/CallBoundary.h"
#include "ivic/bridge/MemberArgument.h"
#include "ivic/bridge/SessionBridge.h"
#include "ivic/bridge/StringMarshal.h"

namespace ivic {

inline ViStatus nullParameter(ViSession vi, const char* text) {
    return setSessionError(vi, ZELTOSWITCH_ERROR_NULL_POINTER, text);
}

// A call without outputs.
template <class I, class Call> ViStatus comCall(ViSession vi, Call&& call) {
    return withInterface<I>(vi, [&](I& itf) { return statusFromHResult(vi, call(itf)); });
}

// A call with one scalar output, written when the status is not negative.
// Value is the type the COM member writes (an enum where the interface has one).
template <class I, class Value = LONG, class Out, class Call>
ViStatus comValueCall(ViSession vi, Out* out, Call&& call) {
    return withInterface<I>(vi, [&](I& itf) {
        Value value{};
        ViStatus s = statusFromHResult(vi, call(itf, &value));
        if (s >= 0) *out = static_cast<Out>(value);
        return s;
    });
}

// A call with one string output, copied by the string-out rule.
template <class I, class Call>
ViStatus comStringCall(ViSession vi, ViInt32 bufferSize, ViChar* buffer, Call&& call) {
    return withInterface<I>(vi, [&](I& itf) {
        CComBSTR text;
        ViStatus s = statusFromHResult(vi, call(itf, &text));
        if (s < 0) return s;
        return mergeStatus(s, copyBstrOut(text, bufferSize, buffer));
    });
}

// The boolean properties read by a function: VI_FALSE after every failure, VI_TRUE only for
// VARIANT_TRUE.
template <class I, auto Get> ViStatus booleanQuery(ViSession vi, ViBoolean* out, const char* nullText) {
    if (out == nullptr) return nullParameter(vi, nullText);
    *out = VI_FALSE;
    return withInterface<I>(vi, [&](I& itf) {
        VARIANT_BOOL value = VARIANT_FALSE;
        ViStatus s = statusFromHResult(vi, (itf.*Get)(&value));
        if (s >= 0 && value == VARIANT_TRUE) *out = VI_TRUE;
        return s;
    });
}

} // namespace ivic
