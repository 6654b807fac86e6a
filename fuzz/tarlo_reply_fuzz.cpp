// Feeds arbitrary bytes, as a card would send them, to the Tarlo reply reader.
// Input: one byte of client flags, one byte choosing the first reply format, then the byte stream.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "link/tarlo/TarloClient.h"
#include "link/tarlo/TarloFrame.h"
#include "link/tarlo/TarloMessage.h"
#include "link/tarlo/TarloStatus.h"

namespace {

struct ReplyShape {
    std::uint32_t code;
    const char* format;
};

constexpr ReplyShape kShapes[] = {
    {0x8000FFFC, "%4 %4"},           {~7u, "%4 %a1"},   {~7u, "%4 %a4"}, {~6u, "%4"},
    {0x8000FFE5, "%1 %2 %4 %8 %84"}, {~9u, "%a84 %a2"}, {~6u, ""},       {~6u, nullptr},
    {0xFFFEFFD4, "%4 %4 %4"},
};
constexpr int kShapeCount = sizeof kShapes / sizeof kShapes[0];
constexpr std::size_t kMaxStream = 65536;

// Calls the reader with every pointer a format of the table may need; arrays alternate between
// a caller buffer with a capacity and one the stack allocates.
int readOne(TarloClient* client, int node, const ReplyShape& shape, bool allocate) {
    std::uint64_t scalars[5] = {};
    std::uint64_t buffers[2][16] = {};
    void* arrays[2] = {allocate ? nullptr : buffers[0], allocate ? nullptr : buffers[1]};
    std::int32_t counts[2] = {allocate ? 0 : 16, allocate ? 0 : 16};
    int rc;
    const char* f = shape.format;
    if (f && f[0] == '%' && f[1] == 'a') {
        rc = tarloReceiveReply(client, &node, shape.code, f, &counts[0], &arrays[0], &counts[1], &arrays[1]);
    } else if (f && std::strchr(f, 'a')) {
        rc = tarloReceiveReply(client, &node, shape.code, f, &scalars[0], &counts[0], &arrays[0]);
    } else {
        rc = tarloReceiveReply(client, &node, shape.code, f, &scalars[0], &scalars[1], &scalars[2],
                               &scalars[3], &scalars[4]);
    }
    if (allocate) {
        tarloFreeArray(arrays[0]);
        tarloFreeArray(arrays[1]);
    }
    return rc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > kMaxStream) return 0;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
    const int flags = (data[0] & 1) ? TARLO_FLAG_SKIP_UNMATCHED : 0;
    const int first = data[1];
    const int slots[] = {1, 2, 200};
    TarloClient* client = nullptr;
    if (tarloClientAdoptSocket(&client, flags, fds[0], slots, 3) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return 0;
    }
    client->budget = {0, 0};
    std::size_t sent = 0;
    while (sent < size - 2) {
        ssize_t n = ::send(fds[1], data + 2 + sent, size - 2 - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    ::close(fds[1]); // the end of the stream is a closed peer, so nothing is ever waited for

    for (int i = 0; i < 256; ++i) {
        const ReplyShape& shape = kShapes[(first + i) % kShapeCount];
        int node = (first >> 4) % 4 == 3 ? -1 : (first + i) % 3;
        int rc = readOne(client, node, shape, (i & 1) != 0);
        if (rc == TARLO_CONNECTION_LOST || rc == TARLO_TIMEOUT) break;
        if (rc == TARLO_BAD_RESPONSE && (i & 2)) tarloDiscardFrame(client);
    }
    tarloClientClose(client);
    return 0;
}
