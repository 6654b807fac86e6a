#pragma once
// The serialized payload of a sample as it travels in an RTPS data message: the encapsulation
// header for little-endian classic CDR (00 01 00 00), then the body as the DDS library's own
// serializer writes it. Reading checks every bound and refuses data that ends early.
#include <cstdint>
#include <vector>

#include "dds/types/Message.h"
#include "dds/types/OrvConfiguration.h"

namespace topic {

using Bytes = std::vector<std::uint8_t>;

Bytes encode(const OrvConfiguration& sample);
Bytes encode(const Message& sample);
// Raise DDSException when the payload cannot be read.
OrvConfiguration decodeOrvConfiguration(const Bytes& payload);
Message decodeMessage(const Bytes& payload);

} // namespace topic
