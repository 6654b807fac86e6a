/*
 * Keeps named file contents in memory and answers open, read and close requests for them through
 * hooks on a TarloEmulator. The hooks run on the emulator's thread while a test changes settings
 * from its own, so both go through one shared state and its mutex. An open creates an entry for
 * the request's connection and node, reads move that entry's position forward, and a close or the
 * end of the connection removes it.
 */
#include "emulator/TarloFiles.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "emulator/TarloPayload.h"

namespace emulator {

namespace {

constexpr std::uint32_t kOpenFile = 6;
constexpr std::uint32_t kReadBlock = 7;
constexpr std::uint32_t kCloseFile = 9;

// A %a1 text item with its NUL, as the driver sends names and modes.
std::string textItem(TarloPayloadReader& in) {
    // The count includes the NUL, so the bytes 'r', 0 give "r". An item that is empty or lacks the
    // NUL gives an empty string, which as a mode fails the open.
    const std::vector<std::uint8_t> bytes = in.bytesArray();
    if (bytes.empty() || bytes.back() != 0) return {};
    return std::string(bytes.begin(), bytes.end() - 1);
}

} // namespace

struct TarloFiles::State {
    struct OpenFile {
        // Points into `files`, whose map nodes stay in place when other files are added.
        const std::string* content;
        std::size_t position;
    };

    mutable std::mutex mutex;
    std::map<std::pair<int, std::string>, std::string> files; // (slot, name) -> content
    // (connection, node slot) -> its open file: each session's client has a node of its own at
    // the host, so sessions that open at once read their files side by side.
    std::map<std::pair<int, int>, OpenFile> open;
    std::int32_t readStatus = 0;
    std::int32_t closeStatus = 0;
    std::size_t overrun = 0;
    std::vector<std::size_t> readSizes;

    TarloReply openFile(const TarloRequest& request) {
        TarloPayloadReader in(request.payload);
        // This slot, from the payload, says whose file is wanted; request.slot is the node that
        // was addressed and keys the open entry.
        const std::int32_t slot = in.i32();
        const std::string name = textItem(in);
        const std::string mode = textItem(in);
        std::lock_guard lock(mutex);
        const auto file = files.find({slot, name});
        if (!in.ok() || in.left() != 0 || mode != "r" || file == files.end() ||
            open.count({request.connection, request.slot}) != 0)
            return TarloReply::status(-1);
        open[{request.connection, request.slot}] = {&file->second, 0};
        return TarloReply::status(0);
    }

    TarloReply readBlock(const TarloRequest& request) {
        TarloPayloadReader in(request.payload);
        const std::int32_t wanted = in.i32();
        std::lock_guard lock(mutex);
        const auto file = open.find({request.connection, request.slot});
        // A set readStatus wins over the -1 of a bad request. Either way the position stays put
        // and readSizes gets no entry.
        if (!in.ok() || wanted < 0 || file == open.end() || readStatus != 0)
            return TarloReply{TarloPayload().i32(readStatus != 0 ? readStatus : -1).u32(0), true, false};
        const std::string& content = *file->second.content;
        const std::size_t start = file->second.position;
        // With 10 bytes stored, position 8, 4 wanted and an overrun of 3, count is 2 + 3 = 5: two
        // file bytes and three NULs, leaving the position at 10. Without overrun, a read at the
        // end gives status 0 and an empty block.
        const std::size_t count =
            std::min(static_cast<std::size_t>(wanted), content.size() - start) + overrun;
        std::string block = content.substr(start, count);
        block.resize(count, '\0');
        file->second.position = std::min(content.size(), start + count);
        readSizes.push_back(count);
        return TarloReply{TarloPayload().i32(0).bytesArray(block), true, false};
    }

    void dropConnection(int connection) {
        std::lock_guard lock(mutex);
        std::erase_if(open, [connection](const auto& entry) { return entry.first.first == connection; });
    }

    TarloReply closeFile(const TarloRequest& request) {
        std::lock_guard lock(mutex);
        // The entry goes before closeStatus is answered, so a close told to fail still leaves the
        // file closed.
        if (open.erase({request.connection, request.slot}) == 0) return TarloReply::status(-1);
        return TarloReply::status(closeStatus);
    }
};

TarloFiles::TarloFiles() : state_(std::make_shared<State>()) {}

void TarloFiles::addFile(int slot, const std::string& name, std::string content) {
    std::lock_guard lock(state_->mutex);
    state_->files[{slot, name}] = std::move(content);
}

void TarloFiles::serve(TarloEmulator& emulator, int nodeSlot) {
    // The hooks share this state, so several nodes can serve the same files.
    auto state = state_;
    emulator.setHook(nodeSlot, kOpenFile, [state](const TarloRequest& r) { return state->openFile(r); });
    emulator.setHook(nodeSlot, kReadBlock, [state](const TarloRequest& r) { return state->readBlock(r); });
    emulator.setHook(nodeSlot, kCloseFile, [state](const TarloRequest& r) { return state->closeFile(r); });
    emulator.onConnectionClosed([state](int connection) { state->dropConnection(connection); });
}

void TarloFiles::failReadsWith(std::int32_t status) {
    std::lock_guard lock(state_->mutex);
    state_->readStatus = status;
}

void TarloFiles::setCloseStatus(std::int32_t status) {
    std::lock_guard lock(state_->mutex);
    state_->closeStatus = status;
}

void TarloFiles::setOverrun(std::size_t bytes) {
    std::lock_guard lock(state_->mutex);
    state_->overrun = bytes;
}

std::vector<std::size_t> TarloFiles::readSizes() const {
    std::lock_guard lock(state_->mutex);
    return state_->readSizes;
}

bool TarloFiles::isOpen(int nodeSlot) const {
    std::lock_guard lock(state_->mutex);
    return std::any_of(state_->open.begin(), state_->open.end(),
                       [nodeSlot](const auto& entry) { return entry.first.second == nodeSlot; });
}

} // namespace emulator
