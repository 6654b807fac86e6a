#pragma once
// The codes the path capability raises by itself, and the texts it registers for those the
// driver's tables lack.
#include <string_view>

#include "link/errors/CommonErrorCodes.h"
#include "link/errors/ErrorCode.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "switch/hooks/SwitchClassMessages.h"

class ErrorManager;

constexpr ErrorCode kPathChannelOneUnknown = E_ZELTOSWITCH_CHANNEL_ONE_UNKNOWN;
constexpr ErrorCode kPathChannelTwoUnknown = E_ZELTOSWITCH_CHANNEL_TWO_UNKNOWN;
constexpr ErrorCode kPathInvalidString = errorCode(0x80042001);
constexpr ErrorCode kPathJointNotConfiguration = errorCode(0x8004200A);
constexpr ErrorCode kPathLegWithoutFirst = errorCode(0x8004200D);
constexpr ErrorCode kPathLegMissingSecond = errorCode(0x8004200E);
constexpr ErrorCode kPathLegSameChannels = errorCode(0x8004200F);
constexpr ErrorCode kPathChannelDuplicated = errorCode(0x80042010);
constexpr ErrorCode kPathLegsNotJoined = errorCode(0x80042012);
constexpr ErrorCode kPathMaxTimeExceeded = kSwitchMaxTimeExceeded;
constexpr ErrorCode kPathInvalidValue = commonCode::kInvalidValue;
constexpr ErrorCode kPathUnknownChannelName = commonCode::kUnknownChannelName;
constexpr ErrorCode kPathDeviceTimeout = E_ZELTOSWITCH_TIMEOUT;

// Adds the texts of the switch-class codes above; a text already registered stays.
void registerPathMessages(ErrorManager& errors);
// Raises code (a channel name the model does not know) with its text followed by the name as the
// caller gave it: "Unknown channel name. (Channel: 'X->B')".
[[noreturn]] void raiseUnknownChannel(const ErrorManager& errors, ErrorCode code, std::string_view name);
