#pragma once
// One Tarlo command whose reply is a single status word, as the switch parts send them to a card.
#include <cstdint>

#include "link/errors/ErrorCode.h"

struct TarloClient;

// Sends the command with the request items of the format, then reads the reply (the complement of
// the command) into a status. 0 on success; otherwise a negative result of the stack, 0xBAAD002C
// when a side moved another number of items than its format holds, or the card's status.
ErrorCode tarloStatusExchange(TarloClient* client, int node, std::uint32_t command, const char* format, ...);
