/*
 * Hands the loader references to the driver's session data and to the tables it fills, then loads
 * every card. The module list must be built before, since the loader walks it.
 */
#include "switch/driver/ImpSwitch.h"
#include "switch/loading/ModuleDefinitionLoader.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchScan.h"

void ImpSwitch::LoadModuleDefinitions() {
    ImpSwitchState& model = *switchState;
    ImpSwitchScan& scanPart = scan();
    ModuleDefinitionLoader loader(
        {*clientManager, errorManager(), options, slotMap, overrideDcfFiles, disableInUseCheck},
        {model.modelTargets(), model.modules, cardModels, definitionModels, model.manufacturerBySlot,
         model.modelBySlot, scanPart.numberOfColumns, scanPart.numberOfRows});
    loader.LoadModuleDefinitions();
}
