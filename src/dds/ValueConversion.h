#pragma once
// Conversion between the object values of the switch parts and the configuration values that
// travel over DDS, both ways, with compressed (Zstandard) and JSON payloads.
#include <cstdint>
#include <string>
#include <vector>

#include "dds/types/ConfigurationValue.h"
#include "link/jboe/Object.h"

// Never fails: an array goes as its text form in a Sequence value, an object as its text form in a
// Json value, an undefined value as an empty String.
topic::ConfigurationValue toConfigurationValue(const jboe::Object& value);

// Raises DDSRemoteException for an Error value with a code, DDSException for one without, for a
// payload that does not decompress or a JSON text that does not parse, and DDSTypeException for a
// Get value or a kind that has no object value.
jboe::Object toJboeObject(const topic::ConfigurationValue& value);

// The content of a Zstandard frame. A frame whose content size is unknown, corrupt or above 64 MiB,
// or that does not decompress to that size, raises DDSException before anything is allocated for it.
std::string decompressZstd(const std::vector<std::uint8_t>& payload);

// The text form of a value: a string as itself, anything else as the value's stream output with
// reals in fixed notation and 15 digits after the point.
std::string textForm(const jboe::Object& value);
