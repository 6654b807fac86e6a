#pragma once
// The device link over DDS request/reply. This build has no DDS participant to offer, so creating
// the link fails the way a participant that cannot be created does.
#include <cstdint>
#include <memory>
#include <string>

class ClientManager;
class DeviceLinkCore;

// Raises InternalException 0x80044000 with the insert "DDS failed to initialize".
std::unique_ptr<ClientManager>
createDDSClientManager(DeviceLinkCore* core, const std::string& networkInterface, std::int32_t domainId);
