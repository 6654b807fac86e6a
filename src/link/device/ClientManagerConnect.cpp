// The connect sequence of the device link. Until resource strings are parsed here, connecting
// raises jboe::EmptyTransfer, the failure of an operation the device link does not offer.
#include "link/device/ClientManager.h"
#include "link/http/TransferExceptions.h"

void ClientManager::connect(const std::deque<std::string>&) {
    throw jboe::EmptyTransfer("connecting by resource strings is not supported");
}
