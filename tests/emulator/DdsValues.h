#pragma once
// How an emulated DDS card puts its values on the wire and reads the values it is sent: lists of
// plain strings as Sequence text, other lists and objects as compact JSON, long texts compressed.
#include "dds/types/ConfigurationValue.h"
#include "link/jboe/Object.h"

namespace emulator {

topic::ConfigurationValue ddsReplyValue(const jboe::Object& value);
// A written value as the card takes it: Sequence text "[1, 2]" becomes a list of numbers.
jboe::Object ddsWrittenValue(const topic::ConfigurationValue& value);

} // namespace emulator
