#include "switch/parts/ImpSwitchScan.h"

#include "core/frame/MethodFrame.h"
#include "link/device/ClientManager.h"
#include "link/tarlo/TarloMessage.h"
#include "link/tarlo/TarloStatus.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"

namespace {

constexpr std::uint32_t kQueryScanning = 0x7FFF001A;

// The scan-running flag of one Tarlo module: 0 or the failure.
ErrorCode askTarloModule(TarloClient* client, int node, bool& scanning) {
    const int sent = tarloSendCommand(client, node, kQueryScanning, "");
    if (sent < 0) return sent;
    std::int32_t status = 0;
    std::uint8_t flag = 0;
    const int received = tarloReceiveReply(client, &node, ~kQueryScanning, "%4 %1", &status, &flag);
    if (received < 0) return received;
    if (received != 0 && received != 2) return TARLO_ARGUMENT_MISMATCH;
    if (status != 0) return status;
    scanning = flag != 0;
    return 0;
}

} // namespace

ImpSwitchScan::ImpSwitchScan(ImpZeltoInherent* core)
    : NumberOfColumns{this, &ImpSwitchScan::get_NumberOfColumns, nullptr},
      NumberOfRows{this, &ImpSwitchScan::get_NumberOfRows, nullptr}, core(core) {}

std::int32_t ImpSwitchScan::get_NumberOfColumns(std::int32_t& val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchScan::get_NumberOfColumns", frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] { val = numberOfColumns; });
}

std::int32_t ImpSwitchScan::get_NumberOfRows(std::int32_t& val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchScan::get_NumberOfRows", frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] { val = numberOfRows; });
}

std::int32_t ImpSwitchScan::QueryIsScanning() {
    if (!initiated) return 0;
    initiated = false;
    ImpSwitch& driver = switchOf(core);
    std::uint32_t running = 0;
    std::uint32_t bit = 0;
    for (const ModuleEntry& module : driver.switchState->modules) {
        bool scanning = false;
        if (module.transport == kTransportTarlo) {
            if (const ErrorCode e =
                    askTarloModule(driver.clientManager->getTarloClient(), module.tarloNode, scanning);
                e != 0)
                driver.errorManager().throwFormatted(e);
        } else {
            jboe::Object value;
            driver.clientManager->getValue(module.path + "scan/scanning", value);
            scanning = value.asBool();
        }
        if (scanning) {
            running |= 1u << (bit % 32);
            initiated = true;
        }
        ++bit;
    }
    return static_cast<std::int32_t>(running);
}

void ImpSwitchScan::clearScanEntries() {
    for (ScanEntry& entry : scanEntries)
        entry.release();
    scanEntries.clear();
}
