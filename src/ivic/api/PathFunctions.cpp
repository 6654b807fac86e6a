// Path functions: class values on the switch-class interface, product values on the "Ex" twins.
#include "ivic/api/CallPattern.h"

using namespace ivic;

namespace {

template <class I>
ViStatus canConnect(ViSession vi, ViConstString c1, ViConstString c2, ViInt32* out, const char* text) {
    // A null result pointer ends the call here, before CanConnect is reached. The text comes from
    // the entry point because the parameter is called PathCapability in one signature and RetVal
    // in the other.
    if (out == nullptr) return nullParameter(vi, text);
    // The type of v depends on I, hence auto*. The BstrArg temporaries live to the end of the
    // return expression, so both strings outlast the COM call.
    return comValueCall<I, OutValueOf<&I::CanConnect>>(
        vi, out, [&](I& p, auto* v) { return p.CanConnect(BstrArg(c1), BstrArg(c2), v); });
}
template <class I> ViStatus connect(ViSession vi, ViConstString c1, ViConstString c2) {
    return comCall<I>(vi, [&](I& p) { return p.Connect(BstrArg(c1), BstrArg(c2)); });
}
template <class I> ViStatus disconnect(ViSession vi, ViConstString c1, ViConstString c2) {
    return comCall<I>(vi, [&](I& p) { return p.Disconnect(BstrArg(c1), BstrArg(c2)); });
}
template <class I> ViStatus disconnectAll(ViSession vi) {
    return comCall<I>(vi, [](I& p) { return p.DisconnectAll(); });
}
template <class I> ViStatus waitForDebounce(ViSession vi, ViInt32 maxTime) {
    // maxTime goes on as given; zero and negative values are not filtered here.
    return comCall<I>(vi, [&](I& p) { return p.WaitForDebounce(maxTime); });
}
template <class I>
ViStatus getPath(ViSession vi, ViConstString c1, ViConstString c2, ViInt32 bufferSize, ViChar* path) {
    // comStringCall supplies the BSTR that GetPath fills and also takes the caller's buffer and
    // size, so the lambda never touches the buffer itself.
    return comStringCall<I>(vi, bufferSize, path,
                            [&](I& p, BSTR* out) { return p.GetPath(BstrArg(c1), BstrArg(c2), out); });
}
template <class I> ViStatus setPath(ViSession vi, ViConstString pathList) {
    // The list crosses as one string. It is neither split nor checked here, so its syntax is
    // whatever SetPath accepts.
    return comCall<I>(vi, [&](I& p) { return p.SetPath(BstrArg(pathList)); });
}

} // namespace

extern "C" {

ViStatus ZeltoSwitch_CanConnect(ViSession vi, ViConstString c1, ViConstString c2, ViInt32* pathCapability) {
    // The [=] capture copies the pointers, not what they point to, so the result still lands in
    // the caller's variable.
    return guardedCall(vi, [=] {
        return canConnect<IIviSwtchPath>(vi, c1, c2, pathCapability, "Parameter PathCapability is VI_NULL.");
    });
}
ViStatus ZeltoSwitch_CanConnectEx(ViSession vi, ViConstString c1, ViConstString c2, ViInt32* retVal) {
    return guardedCall(
        vi, [=] { return canConnect<IZeltoSwitchPath>(vi, c1, c2, retVal, "Parameter RetVal is VI_NULL."); });
}
ViStatus ZeltoSwitch_Connect(ViSession vi, ViConstString c1, ViConstString c2) {
    return guardedCall(vi, [=] { return connect<IIviSwtchPath>(vi, c1, c2); });
}
ViStatus ZeltoSwitch_ConnectEx(ViSession vi, ViConstString c1, ViConstString c2) {
    return guardedCall(vi, [=] { return connect<IZeltoSwitchPath>(vi, c1, c2); });
}
ViStatus ZeltoSwitch_Disconnect(ViSession vi, ViConstString c1, ViConstString c2) {
    return guardedCall(vi, [=] { return disconnect<IIviSwtchPath>(vi, c1, c2); });
}
ViStatus ZeltoSwitch_DisconnectEx(ViSession vi, ViConstString c1, ViConstString c2) {
    return guardedCall(vi, [=] { return disconnect<IZeltoSwitchPath>(vi, c1, c2); });
}
ViStatus ZeltoSwitch_DisconnectAll(ViSession vi) {
    return guardedCall(vi, [=] { return disconnectAll<IIviSwtchPath>(vi); });
}
ViStatus ZeltoSwitch_DisconnectAllEx(ViSession vi) {
    return guardedCall(vi, [=] { return disconnectAll<IZeltoSwitchPath>(vi); });
}
ViStatus ZeltoSwitch_WaitForDebounce(ViSession vi, ViInt32 maxTime) {
    return guardedCall(vi, [=] { return waitForDebounce<IIviSwtchPath>(vi, maxTime); });
}
ViStatus ZeltoSwitch_WaitForDebounceEx(ViSession vi, ViInt32 maxTime) {
    return guardedCall(vi, [=] { return waitForDebounce<IZeltoSwitchPath>(vi, maxTime); });
}
ViStatus ZeltoSwitch_GetPath(ViSession vi, ViConstString c1, ViConstString c2, ViInt32 bufferSize,
                             ViChar path[]) {
    return guardedCall(vi, [=] { return getPath<IIviSwtchPath>(vi, c1, c2, bufferSize, path); });
}
ViStatus ZeltoSwitch_GetPathEx(ViSession vi, ViConstString c1, ViConstString c2, ViInt32 bufferSize,
                               ViChar path[]) {
    return guardedCall(vi, [=] { return getPath<IZeltoSwitchPath>(vi, c1, c2, bufferSize, path); });
}
ViStatus ZeltoSwitch_SetPath(ViSession vi, ViConstString pathList) {
    return guardedCall(vi, [=] { return setPath<IIviSwtchPath>(vi, pathList); });
}
ViStatus ZeltoSwitch_SetPathEx(ViSession vi, ViConstString pathList) {
    return guardedCall(vi, [=] { return setPath<IZeltoSwitchPath>(vi, pathList); });
}
// This query has a class form only. The product interface's value is read through attribute
// 1150055; attribute 1250002 reads the same class property as this function.
ViStatus ZeltoSwitch_IsDebounced(ViSession vi, ViBoolean* isDebounced) {
    return guardedCall(vi, [=] {
        return booleanQuery<IIviSwtchPath, &IIviSwtchPath::get_IsDebounced>(
            vi, isDebounced, "Parameter IsDebounced is VI_NULL.");
    });
}

} // extern "C"
