// Tarlo access of the device link. Until the Tarlo client exists no device link ever holds one:
// the accessors report "no client" and the operations that would reach Tarlo cards raise
// jboe::EmptyTransfer, the failure of an operation the device link does not offer.
#include "link/device/ClientManager.h"
#include "link/http/TransferExceptions.h"

namespace {

[[noreturn]] void tarloNotAvailable() {
    throw jboe::EmptyTransfer("Tarlo cards are not supported");
}

} // namespace

TarloClient* ClientManager::getTarloClient() {
    return tarloClient;
}

void ClientManager::closeTarloClient() {}

void ClientManager::setTarloTimeoutMs(std::int32_t ms) {
    setTarloTimeout(ms);
}

void ClientManager::setTarloTimeout(std::int64_t) {}

std::int64_t ClientManager::getTarloTimeout() {
    return 0;
}

std::int32_t ClientManager::getTarloTimeoutMs() {
    return static_cast<std::int32_t>(getTarloTimeout());
}

void ClientManager::initTarloClient(const PathList& tarloHosts, const PathList&) {
    if (tarloHosts.empty() && !simulate) return;
    tarloNotAvailable();
}

void ClientManager::identifyTarloModules(const std::string&, const PathList&, const PathList&) {
    tarloNotAvailable();
}

PathList ClientManager::findTarloSlots(const std::string&, const PathList&) {
    tarloNotAvailable();
}
