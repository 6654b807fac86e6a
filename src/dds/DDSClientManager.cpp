#include "dds/DDSClientManager.h"

#include "link/device/ClientManager.h"
#include "link/device/DeviceLinkCore.h"
#include "link/errors/ErrorManager.h"

std::unique_ptr<ClientManager> createDDSClientManager(DeviceLinkCore* core, const std::string&,
                                                      std::int32_t) {
    constexpr ErrorCode kInternal = errorCode(0x80044000);
    throw InternalException(kInternal,
                            core->deviceLinkErrors().formatMessage(kInternal, "DDS failed to initialize"));
}
