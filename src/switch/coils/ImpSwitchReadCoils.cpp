/*
 * The two halves of a coil read over Tarlo: one sends the command for a range of coils, the other
 * takes the status and two word arrays. Both pass their item count through tarloItemsFailure.
 */
#include <cstdint>

#include "switch/coils/TarloExchange.h"
#include "switch/driver/ImpSwitch.h"

namespace {

constexpr std::uint32_t kReadCoils = 0x1002B;

} // namespace

int ImpSwitch::SendReadCoils(TarloClient* client, int node, std::int32_t first, std::int32_t count,
                             std::uint8_t flag) {
    std::uint8_t all = 0xFF;
    return tarloItemsFailure(
        tarloSendCommand(client, node, kReadCoils, "%1 %4 %4 %1", &all, &first, &count, &flag), 4);
}

int ImpSwitch::ReceiveCoils(TarloClient* client, int node, std::int32_t* coilCount, std::uint32_t** coilWords,
                            std::int32_t* confCount, std::uint32_t** confWords) {
    std::int32_t status = 0;
    const int items = tarloReceiveReply(client, &node, ~kReadCoils, "%4 %a4 %a4", &status, coilCount,
                                        coilWords, confCount, confWords);
    // Each %a4 fills a count and a pointer, so a full reply is 1 + 2 + 2 = 5 items.
    if (const int failure = tarloItemsFailure(items, 5); failure != 0) return failure;
    return status;
}
