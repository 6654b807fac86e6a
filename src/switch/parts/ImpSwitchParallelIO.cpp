#include "switch/parts/ImpSwitchParallelIO.h"

#include "link/device/ClientManager.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/TarloStatusExchange.h"
#include "switch/model/ImpSwitchState.h"

namespace {

constexpr std::uint32_t kWriteData = 0x1001A;
constexpr std::uint32_t kWriteMask = 0x1001C;

} // namespace

ImpSwitchParallelIO::ImpSwitchParallelIO(ImpZeltoInherent* core, const ParallelIOEntry& entry)
    : core(core), kind(entry.kind), moduleIndex(entry.moduleIndex), bitOffsets(entry.bitOffsets),
      boardNumber(entry.boardNumber) {
    const ModuleEntry& module = switchOf(core).switchState->modules.at(static_cast<std::size_t>(moduleIndex));
    name = instrumentNamePrefix(module.slot) + entry.name;
    tarloModule = module.transport == kTransportTarlo;
    tarloNode = module.tarloNode;
    if (!tarloModule) objectPrefix = module.path + "parallel_io/" + std::to_string(boardNumber) + "/";
}

void ImpSwitchParallelIO::WriteMaskedOutput(std::int32_t value, std::int32_t mask) {
    const std::int32_t newData = (value & mask) | (data & ~mask);
    const std::int32_t newMask = outputEnableMask | mask;
    ImpSwitch& driver = switchOf(core);
    if (tarloModule) {
        TarloClient* client = driver.clientManager->getTarloClient();
        ErrorCode e = tarloStatusExchange(client, tarloNode, kWriteData, "%4 %4", &boardNumber, &newData);
        if (e == 0) e = tarloStatusExchange(client, tarloNode, kWriteMask, "%4 %4", &boardNumber, &newMask);
        if (e != 0) driver.errorManager().throwFormatted(e);
    } else {
        driver.clientManager->putAddresses({objectPrefix + "output", objectPrefix + "output_mask"},
                                           {jboe::Object(newData), jboe::Object(newMask)});
    }
    data = newData;
    outputEnableMask = newMask;
}

void ImpSwitchParallelIO::DisableOutputs(std::int32_t mask) {
    const std::int32_t newMask = outputEnableMask & ~mask;
    ImpSwitch& driver = switchOf(core);
    if (tarloModule) {
        const ErrorCode e = tarloStatusExchange(driver.clientManager->getTarloClient(), tarloNode, kWriteMask,
                                                "%4 %4", &boardNumber, &newMask);
        if (e != 0) driver.errorManager().throwFormatted(e);
    } else {
        driver.clientManager->putValue(objectPrefix + "output_mask", jboe::Object(newMask));
    }
    outputEnableMask = newMask;
}
