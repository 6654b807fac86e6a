/*
 * Gives coil code its way into the switch driver: a CoilContext put together afresh on each call,
 * and the verify-output selector of the model.
 */
#include "switch/coils/SwitchModelAccess.h"

#include "link/errors/InternalException.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchScan.h"

CoilContext coilContextOf(ImpZeltoInherent* core) {
    ImpSwitch& driver = switchOf(core);
    // Both exist from the first Initialize on; the guards of every caller make sure of that.
    if (!driver.clientManager || !driver.switchState) {
        const ErrorCode code = E_ZELTOSWITCH_INTERNAL_NULL_POINTER;
        throw InternalException(code, driver.errorManager().formatMessage(code));
    }
    ImpSwitchState& model = *driver.switchState;
    // The last value is true only while a scan may run on real cards; a simulated session gets
    // false.
    return CoilContext{*driver.clientManager,   driver.errorManager(),
                       model.modules,           model.images,
                       driver.options.Simulate, driver.scan().scanMayRun() && !driver.options.Simulate};
}

// Relies on switchState, which the ImpSwitch constructor sets.
VerifyOutputSelector& verifyOutputOf(ImpZeltoInherent* core) {
    return switchOf(core).switchState->verifyOutput;
}
