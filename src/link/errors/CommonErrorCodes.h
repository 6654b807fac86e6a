#pragma once
// The codes of the common message table that several layers raise by themselves; each layer names
// them from here so that the values are written once.
#include "link/errors/ErrorCode.h"

namespace commonCode {

constexpr ErrorCode kInstrumentError = errorCode(0x80047001);
constexpr ErrorCode kInvalidValue = errorCode(0x80047010);
constexpr ErrorCode kMethodNotSupported = errorCode(0x80047011);
constexpr ErrorCode kPropertyNotSupported = errorCode(0x80047012);
constexpr ErrorCode kUnknownChannelName = errorCode(0x80047020);
constexpr ErrorCode kUnknownResource = errorCode(0x80047060);

} // namespace commonCode
