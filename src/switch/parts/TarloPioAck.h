#pragma once
// The acknowledgements a Tarlo card sends for the writes of a hard port's data (0x1001A) and
// output-enable mask (0x1001C): a status alone, so a reply that carries more is not one.
#include <cstdint>

#include "link/errors/ErrorCode.h"

struct TarloClient;

constexpr std::uint32_t kTarloPioWriteData = 0x1001A;
constexpr std::uint32_t kTarloPioWriteMask = 0x1001C;

// The status of the reply from the node (0 for a reply without items), 0xBAAD002C for a reply
// with more than one item, or the negative code of the read.
ErrorCode tarloPioDataAck(TarloClient* client, int node);
ErrorCode tarloPioMaskAck(TarloClient* client, int node);
