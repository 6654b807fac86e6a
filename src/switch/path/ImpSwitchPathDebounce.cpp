// The debounce operations of the path capability. A Tarlo card is asked to wait itself; an
// object-protocol card can only be asked whether it has settled, so it is polled.
#include <string>

#include "core/frame/MethodFrame.h"
#include "link/device/ClientManager.h"
#include "link/jboe/BadAccess.h"
#include "link/jboe/Object.h"
#include "link/tarlo/TarloMessage.h"
#include "link/tarlo/TarloStatus.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/ImpSwitchPath.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/path/DebouncePoll.h"
#include "switch/path/PathMessages.h"

namespace {

constexpr std::uint32_t kTarloWaitForDebounce = 0x10004;
constexpr std::uint32_t kTarloIsDebounced = 0x10003;
constexpr std::int32_t kMaxDebounceWaitMs = 60000;

// A Tarlo exchange's outcome: the first failure of the send or the receive, or the card's status.
struct TarloDebounceReply {
    ErrorCode sendResult = 0;
    ErrorCode replyResult = 0; // the receive failure, else the card's status
    std::int32_t debounced = 1;

    ErrorCode failure() const { return replyResult != 0 ? replyResult : sendResult; }
};

// A send or receive result as an error: a stack failure as it stands, an item count other than
// the format's as an argument mismatch. A simulated client moves no items and counts 0.
ErrorCode countFailure(int result, int expected) {
    if (result < 0) return result;
    return result == 0 || result == expected ? 0 : TARLO_ARGUMENT_MISMATCH;
}

// A simulated client leaves status 0 and debounced 1: the card counts as settled.
template <class... Args>
TarloDebounceReply askTarlo(TarloClient* client, int node, std::uint32_t code, const char* format,
                            int itemsSent, Args*... args) {
    TarloDebounceReply reply;
    reply.sendResult = countFailure(tarloSendCommand(client, node, code, format, args...), itemsSent);
    std::int32_t status = 0;
    int replyNode = node;
    const int received = tarloReceiveReply(client, &replyNode, ~code, "%4 %4", &status, &reply.debounced);
    const ErrorCode failed = countFailure(received, 2);
    reply.replyResult = failed != 0 ? failed : status;
    return reply;
}

jboe::Object readIsDebounced(ClientManager& link, const std::string& modulePath) {
    jboe::Object value;
    link.getValue(modulePath + "is_debounced", value);
    return value;
}

} // namespace

std::int32_t ImpSwitchPath::WaitForDebounce(std::int32_t maxTimeMilliSeconds) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchPath::WaitForDebounce",
                                             frame::kConnected | frame::kNotScanning};
    ErrorManager& errors = core->errorManager();
    return frame::run(
        *core, kSpec, {{"maxTimeMilliSeconds", maxTimeMilliSeconds}},
        [&] {
            // Taken as unsigned, so every negative time is refused too.
            if (static_cast<std::uint32_t>(maxTimeMilliSeconds) > kMaxDebounceWaitMs)
                throw InternalException(
                    kPathInvalidValue,
                    errors.formatMessage(kPathInvalidValue, std::to_string(maxTimeMilliSeconds),
                                         "ImpSwitchPath::WaitForDebounce", "MaxTimeMilliseconds"));
            ErrorCode err = 0;
            for (const ModuleEntry& module : switchOf(core).switchState->modules) {
                if (module.transport == kTransportTarlo) {
                    const TarloDebounceReply reply =
                        askTarlo(core->clientManager->getTarloClient(), module.tarloNode,
                                 kTarloWaitForDebounce, "%4", 1, &maxTimeMilliSeconds);
                    if (reply.failure() != 0) err = reply.failure();
                    if (reply.replyResult == 0 && reply.debounced == 0)
                        frame::raise(errors, kPathMaxTimeExceeded);
                } else if (!pollUntilDebounced([&] { return QueryIsDebounced(module.path); },
                                               maxTimeMilliSeconds)) {
                    frame::raise(errors, kPathMaxTimeExceeded);
                }
            }
            if (err != 0) errors.throwFormatted(err);
        },
        [&](const Wardek::ZeltoException& e) {
            // A device link that timed out means the wait itself ran out of time.
            if (e.code() == kPathDeviceTimeout) errors.throwFormatted(kPathMaxTimeExceeded);
            errors.throwFormatted(e.code(), e.text());
        });
}

std::int32_t ImpSwitchPath::get_IsDebounced(bool& val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchPath::get_IsDebounced", frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] {
        bool result = true;
        ErrorCode err = 0;
        for (const ModuleEntry& module : switchOf(core).switchState->modules) {
            if (module.transport == kTransportTarlo) {
                const TarloDebounceReply reply = askTarlo(core->clientManager->getTarloClient(),
                                                          module.tarloNode, kTarloIsDebounced, "", 0);
                if (reply.failure() != 0) err = reply.failure();
                if (reply.replyResult == 0) result = result && reply.debounced != 0;
            } else {
                const jboe::Object value = readIsDebounced(*core->clientManager, module.path);
                // Once one card is unsettled the answer stands; the others are still read.
                if (result) result = value.asBool();
            }
        }
        if (err != 0) core->errorManager().throwFormatted(err);
        val = result;
    });
}

bool ImpSwitchPath::QueryIsDebounced(const std::string& modulePath) {
    return readIsDebounced(*core->clientManager, modulePath).asBool();
}
