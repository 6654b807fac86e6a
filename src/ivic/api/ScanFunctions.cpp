// Scan functions: class values on the switch-class interface, product values on the "Ex" twins.
#include "ivic/api/CallPattern.h"
#include "ivic/bridge/SessionStopPull.h"

using namespace ivic;

namespace {

// A stop: it does not wait behind another thread's wait for the scan's end (SessionStopPull).
template <class I> ViStatus abortScan(ViSession vi) {
    // The stop must be a named object made before the COM call: it then lives until Abort has
    // returned. An unnamed temporary would be destroyed at the end of its own statement, before
    // Abort is even called.
    const SessionStopPull stop(vi);
    return comCall<I>(vi, [](I& s) { return s.Abort(); });
}
template <class I> ViStatus initiateScan(ViSession vi) {
    // Nothing here waits for the scan to end; a caller who needs that calls WaitForScanComplete
    // afterwards.
    return comCall<I>(vi, [](I& s) { return s.Initiate(); });
}
template <class I> ViStatus sendSoftwareTrigger(ViSession vi) {
    return comCall<I>(vi, [](I& s) { return s.SendSoftwareTrigger(); });
}
// Unlike abortScan this takes no SessionStopPull: it is the wait that a stop from another thread
// must not queue behind.
template <class I> ViStatus waitForScanComplete(ViSession vi, ViInt32 maxTime) {
    return comCall<I>(vi, [&](I& s) { return s.WaitForScanComplete(maxTime); });
}
template <class I> ViStatus configureScanList(ViSession vi, ViConstString list, ViInt32 mode) {
    return comCall<I>(vi, [&](I& s) {
        // ArgumentOf counts parameters from zero, so index 1 is the mode, after the list at 0. The
        // cast adapts the C integer to the parameter type of the chosen interface and tests no
        // range.
        return s.ConfigureList(BstrArg(list), static_cast<ArgumentOf<&I::ConfigureList, 1>>(mode));
    });
}
template <class I>
ViStatus configureScanTrigger(ViSession vi, ViReal64 delay, ViInt32 input, ViInt32 output) {
    return comCall<I>(vi, [&](I& s) {
        // Indexes 1 and 2 are the input and the output. The delay at index 0 needs no cast, since
        // it has no enumeration type to match.
        return s.ConfigureTrigger(delay, static_cast<ArgumentOf<&I::ConfigureTrigger, 1>>(input),
                                  static_cast<ArgumentOf<&I::ConfigureTrigger, 2>>(output));
    });
}

} // namespace

extern "C" {

ViStatus ZeltoSwitch_AbortScan(ViSession vi) {
    return guardedCall(vi, [=] { return abortScan<IIviSwtchScan>(vi); });
}
ViStatus ZeltoSwitch_AbortScanEx(ViSession vi) {
    return guardedCall(vi, [=] { return abortScan<IZeltoSwitchScan>(vi); });
}
ViStatus ZeltoSwitch_InitiateScan(ViSession vi) {
    return guardedCall(vi, [=] { return initiateScan<IIviSwtchScan>(vi); });
}
ViStatus ZeltoSwitch_InitiateScanEx(ViSession vi) {
    return guardedCall(vi, [=] { return initiateScan<IZeltoSwitchScan>(vi); });
}
ViStatus ZeltoSwitch_SendSoftwareTrigger(ViSession vi) {
    return guardedCall(vi, [=] { return sendSoftwareTrigger<IIviSwtchScan>(vi); });
}
ViStatus ZeltoSwitch_SendSoftwareTriggerEx(ViSession vi) {
    return guardedCall(vi, [=] { return sendSoftwareTrigger<IZeltoSwitchScan>(vi); });
}
ViStatus ZeltoSwitch_WaitForScanComplete(ViSession vi, ViInt32 maxTime) {
    return guardedCall(vi, [=] { return waitForScanComplete<IIviSwtchScan>(vi, maxTime); });
}
ViStatus ZeltoSwitch_WaitForScanCompleteEx(ViSession vi, ViInt32 maxTime) {
    return guardedCall(vi, [=] { return waitForScanComplete<IZeltoSwitchScan>(vi, maxTime); });
}
ViStatus ZeltoSwitch_ConfigureScanList(ViSession vi, ViConstString list, ViInt32 mode) {
    return guardedCall(vi, [=] { return configureScanList<IIviSwtchScan>(vi, list, mode); });
}
ViStatus ZeltoSwitch_ConfigureScanListEx(ViSession vi, ViConstString list, ViInt32 mode) {
    return guardedCall(vi, [=] { return configureScanList<IZeltoSwitchScan>(vi, list, mode); });
}
ViStatus ZeltoSwitch_ConfigureScanTrigger(ViSession vi, ViReal64 delay, ViInt32 input, ViInt32 output) {
    return guardedCall(vi, [=] { return configureScanTrigger<IIviSwtchScan>(vi, delay, input, output); });
}
ViStatus ZeltoSwitch_ConfigureScanTriggerEx(ViSession vi, ViReal64 delay, ViInt32 input, ViInt32 output) {
    return guardedCall(vi, [=] { return configureScanTrigger<IZeltoSwitchScan>(vi, delay, input, output); });
}
// Only the class interface is asked here; attribute 1150058 reads the product interface's
// property.
ViStatus ZeltoSwitch_IsScanning(ViSession vi, ViBoolean* isScanning) {
    return guardedCall(vi, [=] {
        return booleanQuery<IIviSwtchScan, &IIviSwtchScan::get_IsScanning>(
            vi, isScanning, "Parameter IsScanning is VI_NULL.");
    });
}
// Attribute 1250026 writes the same property through ComForm, where every non-zero value counts as
// true: a 2 turns continuous scanning off here but on there. Attribute 1150056 is the product
// interface's counterpart.
ViStatus ZeltoSwitch_SetContinuousScan(ViSession vi, ViBoolean continuous) {
    return guardedCall(vi, [=] {
        // Only VI_TRUE itself turns it on; 2 or -1 do not.
        return comCall<IIviSwtchScan>(vi, [&](IIviSwtchScan& s) {
            // The two forms of true differ, VI_TRUE being 1 and VARIANT_TRUE being -1, so the
            // value is translated rather than passed on.
            return s.put_Continuous(continuous == VI_TRUE ? VARIANT_TRUE : VARIANT_FALSE);
        });
    });
}

} // extern "C"
