// libcurl's callbacks of the transport: its connections' sockets, reply header lines, reply body
// pieces and request body.
#include <sys/socket.h>

#include <string_view>

#include "link/http/Client.h"

namespace jboe {
namespace {

constexpr std::string_view blanks = " \t\r\n";

// Text of blanks alone gives an empty view, which the caller skips as an empty item.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

// A connection is close-on-exec from its making: a program the caller starts holds none, and the
// session's close ends it at the card.
curl_socket_t Client::onOpenSocket(void*, curlsocktype, curl_sockaddr* address) {
    // Setting the flag in a later call would leave a moment in which another thread's fork and
    // exec could inherit the socket.
    const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    return fd < 0 ? CURL_SOCKET_BAD : fd;
}

std::size_t Client::onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    const std::size_t length = size * count;
    auto* handle = static_cast<Handle*>(user);
    if (!handle) return length;
    std::string_view line(data, length);
    // For a line of blanks the search gives npos; min turns that into the whole length, so the
    // view becomes empty.
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    const auto colon = line.find(':');
    // A line without a colon, such as the status line, becomes all name with an empty value.
    const auto name = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));

    if (startsWith(name, "Content-Type")) {
        // Only the start is compared, so parameters after the type do not matter. The kind has to
        // be known before the first body piece, because onBody refuses a body whose kind is still
        // none.
        if (startsWith(value, "application/jboe")) {
            handle->kind = Handle::BodyKind::jboe;
        } else if (startsWith(value, "text/")) {
            handle->kind = Handle::BodyKind::text;
            handle->noStore = true;
        }
    } else if (startsWith(name, "Cache-Control")) {
        if (startsWith(value, "no-cache")) handle->noStore = true;
    } else if (startsWith(name, "X-Cache-Invalidate")) {
        // "a, ,b" yields "a" and "b". A trailing comma leaves start equal to the size, where
        // substr is still valid and gives an empty item. Trimming also takes off the line end that
        // libcurl passes along.
        for (std::size_t start = 0; start <= value.size();) {
            const auto comma = value.find(',', start);
            const auto item =
                trimmed(value.substr(start, comma == std::string_view::npos ? comma : comma - start));
            if (!item.empty()) handle->invalidations.emplace_back(item);
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    }
    // Any other count would make libcurl fail the transfer.
    return length;
}

std::size_t Client::onBody(char* data, std::size_t size, std::size_t count, void* user) {
    const std::size_t length = size * count;
    auto* handle = static_cast<Handle*>(user);
    if (!handle) return length;        // a write's reply body is not wanted
    constexpr std::size_t refused = 0; // any count but length makes libcurl fail with a write error
    switch (handle->kind) {
    case Handle::BodyKind::jboe: {
        // Tested before feeding, so the decoder never sees a piece that would cross the limit.
        if (handle->received + length > replyLimit) {
            handle->noStore = true;
            return refused;
        }
        const auto consumed = handle->decoder.feed(data, length);
        handle->received += length;
        // Two pieces of 300 bytes make 600, above the 512 of cacheLimit: the first is already in
        // body, but noStore now bars the reply from the cache. Decoding goes on regardless.
        if (consumed < 0 || handle->received > cacheLimit) {
            handle->noStore = true;
            if (consumed < 0) return refused;
        } else if (!handle->noStore) {
            handle->body.append(data, static_cast<std::size_t>(consumed));
        }
        // If the decoder took less than the whole piece, this short count makes libcurl end the
        // transfer with a write error.
        return static_cast<std::size_t>(consumed);
    }
    case Handle::BodyKind::text:
        // Here body is the reply text itself and not a copy for the cache, hence the much larger
        // limit.
        if (handle->body.size() + length > textLimit) return refused;
        handle->body.append(data, length);
        handle->received += length;
        return length;
    case Handle::BodyKind::none:
        break;
    }
    return refused;
}

std::size_t Client::onUpload(char* data, std::size_t size, std::size_t count, void* user) {
    auto* handle = static_cast<Handle*>(user);
    if (!handle) return 0;
    const auto written = handle->encoder.write(data, size * count);
    // A count of 0 tells libcurl that the upload is complete, so an encoder failure needs the
    // abort code to be told apart from a normal end.
    return written < 0 ? CURL_READFUNC_ABORT : static_cast<std::size_t>(written);
}

} // namespace jboe
