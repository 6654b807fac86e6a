/*
 * Sends one command, waits for its reply and reduces both steps to a single code, where the first
 * step that fails decides the result.
 */
#include "switch/driver/TarloStatusExchange.h"

#include <cstdarg>

#include "link/tarlo/TarloFormat.h"
#include "link/tarlo/TarloMessage.h"
#include "link/tarlo/TarloStatus.h"

namespace {

// A side that moved nothing (a simulated client) or exactly its items is fine.
ErrorCode checkedCount(int result, int items) {
    if (result < 0) return result;
    return result == 0 || result == items ? 0 : TARLO_ARGUMENT_MISMATCH;
}

} // namespace

ErrorCode tarloStatusExchange(TarloClient* client, int node, std::uint32_t command, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int sent = tarloSendCommandV(client, node, command, format, args);
    va_end(args);
    // A failed send returns here, so no reply is awaited for it.
    if (const ErrorCode e = checkedCount(sent, tarloParseFormat(format)); e != 0) return e;

    std::int32_t status = 0;
    // The reply to 0x7FFF000F, for example, is expected under 0x8000FFF0.
    const int received = tarloReceiveReply(client, &node, ~command, "%4", &status);
    if (const ErrorCode e = checkedCount(received, 1); e != 0) return e;
    return status;
}
