#pragma once
// Conversion between the object values of the switch parts and the configuration values that
// travel over DDS, both ways, with compressed (Zstandard) and JSON payloads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dds/ConversionBudget.h"
#include "dds/types/ConfigurationValue.h"
#include "link/jboe/Object.h"

// Never fails: an array goes as its text form in a Sequence value, an object as its text form in a
// Json value, an undefined value as an empty String.
topic::ConfigurationValue toConfigurationValue(const jboe::Object& value);

// Raises DDSRemoteException for an Error value with a code, DDSException for one without, for a
// payload that does not decompress, a JSON text that does not parse and a value that passes the
// budget (in values or in bytes), DDSTypeException for a Get value or a kind that has no object
// value, and std::bad_alloc when memory runs out, in the JSON parser too. The values of one reply
// share one budget.
jboe::Object toJboeObject(const topic::ConfigurationValue& value, ConversionBudget& budget);
jboe::Object toJboeObject(const topic::ConfigurationValue& value);

// A node's Error value as the failure it reports: DDSRemoteException with the node's code and
// message. An error without a code has no driver text of its own and must never read as success,
// so it becomes a plain DDSException with the message given.
[[noreturn]] void raiseNodeError(const topic::Error& error, const std::string& withoutCode);

// The content size a Zstandard frame states; DDSException for a frame whose content size is unknown,
// corrupt or above 64 MiB, the object protocol's bound of a body.
std::size_t zstdContentSize(const std::vector<std::uint8_t>& payload);
// The content of a Zstandard frame. A frame that zstdContentSize refuses, or that does not decompress
// to the size it states, raises DDSException; nothing beyond the stated size is ever allocated.
std::string decompressZstd(const std::vector<std::uint8_t>& payload);

// The text form of a value: a string as itself, anything else as the value's stream output with
// reals in fixed notation and 15 digits after the point.
std::string textForm(const jboe::Object& value);
