/*
 * Rebuilds the state's module list and single-module prefix from the device link.
 */
#include "core/session/ImpZeltoInherent.h"
#include "link/device/ClientManager.h"
#include "switch/loading/ModuleList.h"
#include "switch/model/ImpSwitchState.h"

void ImpSwitchState::LoadModules() {
    buildModuleList(*core->clientManager, modules, singleModulePrefix);
}
