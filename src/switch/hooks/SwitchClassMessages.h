#pragma once
// The message texts of the IVI switch class that the error object must know besides its own, and
// the class codes that several capabilities raise.
#include "link/errors/ErrorCode.h"

class ErrorManager;

constexpr ErrorCode kSwitchScanning = errorCode(0x80042006);
constexpr ErrorCode kSwitchNotScanning = errorCode(0x80042007);
constexpr ErrorCode kSwitchMaxTimeExceeded = errorCode(0x80042016);

// Registers every class text; a code that already has a text keeps it, so repeating is harmless.
void registerSwitchClassMessages(ErrorManager& errors);
