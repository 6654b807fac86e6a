#include "switch/loading/TarloCardCommands.h"

#include <cstdint>
#include <initializer_list>

#include "link/errors/ErrorManager.h"
#include "link/tarlo/TarloMessage.h"
#include "link/tarlo/TarloStatus.h"
#include "switch/driver/TarloStatusExchange.h"

namespace {

constexpr std::uint32_t kCheckCard = 0x7FFF0001;
constexpr std::uint32_t kCardModel = 0x7FFF0005;
constexpr std::uint32_t kRelayIds = 0x10027;

constexpr ErrorCode kBoardNotInstalled = errorCode(0x8001801C);
constexpr ErrorCode kBoardIndexInvalid = errorCode(0x80018018);
constexpr std::int32_t kMaxBoards = 16;

// An array the stack allocated for a reply; freed however the reply ends.
template <class T> struct ReplyArray {
    ReplyArray() = default;
    ReplyArray(const ReplyArray&) = delete;
    ReplyArray& operator=(const ReplyArray&) = delete;
    ~ReplyArray() { tarloFreeArray(data); }

    std::int32_t count = 0; // 0: no limit on what the stack accepts
    T* data = nullptr;
};

// The result of a send or receive: its failure, or a number of items the format does not allow.
void checkItems(ErrorManager& errors, int result, std::initializer_list<int> allowed) {
    if (result < 0) errors.throwFormatted(result);
    for (int n : allowed)
        if (result == n) return;
    errors.throwFormatted(TARLO_ARGUMENT_MISMATCH);
}

void checkStatus(ErrorManager& errors, std::int32_t status) {
    if (status != 0) errors.throwFormatted(status);
}

// A NUL-terminated byte string of a reply.
std::string textOf(const ReplyArray<char>& bytes) {
    std::string text(bytes.data ? bytes.data : "", bytes.data ? static_cast<std::size_t>(bytes.count) : 0);
    return text.substr(0, text.find('\0'));
}

} // namespace

void checkTarloCard(ErrorManager& errors, TarloClient* client, int node) {
    checkStatus(errors, tarloStatusExchange(client, node, kCheckCard, ""));
}

std::optional<std::string> readTarloCardModel(ErrorManager& errors, TarloClient* client, int node) {
    checkItems(errors, tarloSendCommand(client, node, kCardModel, ""), {0});
    std::int32_t status = 0;
    ReplyArray<char> first;
    ReplyArray<char> second;
    const int items = tarloReceiveReply(client, &node, ~kCardModel, "%4 %a1 %a1", &status, &first.count,
                                        &first.data, &second.count, &second.data);
    checkItems(errors, items, {0, 5});
    checkStatus(errors, status);
    if (items == 0) return std::nullopt;
    return textOf(second);
}

RelayIdBoards readTarloRelayIds(ErrorManager& errors, TarloClient* client, int node) {
    RelayIdBoards boards;
    for (std::int32_t board = 0; board < kMaxBoards; ++board) {
        checkItems(errors, tarloSendCommand(client, node, kRelayIds, "%4", &board), {0, 1});
        std::int32_t status = 0;
        ReplyArray<std::int32_t> ids;
        checkItems(errors,
                   tarloReceiveReply(client, &node, ~kRelayIds, "%4 %a4", &status, &ids.count, &ids.data),
                   {0, 3});
        // The first board that is not there ends the list.
        if (status == kBoardNotInstalled || status == kBoardIndexInvalid) break;
        checkStatus(errors, status);
        boards.emplace_back(ids.data, ids.data + (ids.data ? ids.count : 0));
    }
    return boards;
}
