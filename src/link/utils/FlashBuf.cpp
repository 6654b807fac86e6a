#include "link/utils/FlashBuf.h"

#include <cstdint>
#include <cstring>

#include "link/tarlo/TarloMessage.h"

namespace utils {

namespace {

constexpr std::uint32_t kOpenFile = 6;
constexpr std::uint32_t kReadBlock = 7;
constexpr std::uint32_t kCloseFile = 9;

// One file command and its "%4" status reply; true when the card confirmed it.
bool confirmed(TarloClient* client, int node, std::uint32_t code, int sent, int sentItems) {
    if (sent < 0 || (sent != 0 && sent != sentItems)) return false;
    std::int32_t status = 0;
    const int items = tarloReceiveReply(client, &node, ~code, "%4", &status);
    return (items == 0 || items == 1) && status >= 0;
}

} // namespace

flashbuf::~flashbuf() {
    if (open_) close();
}

flashbuf* flashbuf::open(TarloClient* client, int node, int slotNumber, const std::string& fileName) {
    if (open_) return nullptr;
    if (!buffer_) buffer_ = std::make_unique<char[]>(kBlockSize);
    // The card keeps its files per slot within its mainframe; both texts travel with their NUL.
    const std::int32_t slot = slotNumber % 100;
    std::uint32_t nameBytes = static_cast<std::uint32_t>(fileName.size() + 1);
    const char* name = fileName.c_str();
    static const char mode[] = "r";
    std::uint32_t modeBytes = sizeof mode;
    const char* modeText = mode;
    const int sent = tarloSendCommand(client, node, kOpenFile, "%4 %a1 %a1", &slot, &nameBytes, &name,
                                      &modeBytes, &modeText);
    if (!confirmed(client, node, kOpenFile, sent, 5)) return nullptr;
    client_ = client;
    node_ = node;
    open_ = true;
    return this;
}

flashbuf* flashbuf::close() {
    buffer_.reset();
    // Nothing buffered may be read any more, whatever the card answers.
    setg(nullptr, nullptr, nullptr);
    if (!open_) return nullptr;
    open_ = false;
    const int sent = tarloSendCommand(client_, node_, kCloseFile, "");
    if (!confirmed(client_, node_, kCloseFile, sent, 0)) return nullptr;
    client_ = nullptr;
    node_ = -1;
    return this;
}

flashbuf::int_type flashbuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!open_ || !buffer_) return traits_type::eof();
    std::int32_t wanted = kBlockSize;
    const int sent = tarloSendCommand(client_, node_, kReadBlock, "%4", &wanted);
    if (sent < 0 || (sent != 0 && sent != 1)) return traits_type::eof();

    std::int32_t status = 0;
    std::int32_t count = kBlockSize; // the capacity: a longer block is refused by the stack
    char* data = buffer_.get();
    int node = node_;
    const int items = tarloReceiveReply(client_, &node, ~kReadBlock, "%4 %a1", &status, &count, &data);
    if (items < 0 || (items != 0 && items != 3) || status < 0) return traits_type::eof();
    // A reply without data frame leaves the capacity in the count: it delivered nothing.
    if (items == 0) count = 0;
    setg(buffer_.get(), buffer_.get(), buffer_.get() + count);
    if (count <= 0) return traits_type::eof();
    return traits_type::to_int_type(*gptr());
}

} // namespace utils
