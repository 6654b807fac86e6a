#include "switch/scan/ScanModules.h"

#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"

ScanModules scanModulesOf(ImpZeltoInherent* core) {
    return {*core->clientManager, core->errorManager(), switchOf(core).switchState->modules};
}
