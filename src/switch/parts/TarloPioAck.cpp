/*
 * Waits for a write's acknowledgement under the bitwise complement of the command code, so 0x1001A
 * is answered as 0xFFFEFFE5.
 */
#include "switch/parts/TarloPioAck.h"

#include "link/tarlo/TarloMessage.h"

namespace {

ErrorCode acknowledgement(TarloClient* client, int node, std::uint32_t command) {
    // Starts at 0 so that a reply without items reads as status 0.
    std::int32_t status = 0;
    const int received = tarloReceiveExactReply(client, &node, ~command, "%4", &status);
    return received < 0 ? received : status;
}

} // namespace

ErrorCode tarloPioDataAck(TarloClient* client, int node) {
    return acknowledgement(client, node, kTarloPioWriteData);
}

ErrorCode tarloPioMaskAck(TarloClient* client, int node) {
    return acknowledgement(client, node, kTarloPioWriteMask);
}
