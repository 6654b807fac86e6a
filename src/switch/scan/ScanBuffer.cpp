/*
 * Encodes scan steps as a stream of 32-bit words for each card and collects the replies to the
 * blocks sent. writeScanStep gives every card either a step without coil words, which AddRun
 * merges with its neighbours, or a header followed by the changed coil words. Both end in Append,
 * which sends full blocks to a Tarlo card and only gathers words for other cards. Header words
 * must be made in stream order, because each takes the buffer's tag and moves it on. Sent blocks
 * are counted so that readScanBlockReplies can later fetch one reply for each.
 */
#include "switch/scan/ScanBuffer.h"

#include <algorithm>

#include "link/errors/InternalException.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/tarlo/TarloMessage.h"
#include "link/tarlo/TarloStatus.h"

namespace {

constexpr std::uint32_t kScanBlock = 0x7FFF0012;
constexpr ErrorCode kScanListInternal = E_ZELTOSWITCH_INTERNAL_ERROR_WHILE_PROCESSING_SCANLIST;
// A run word stores its steps less one in an 8-bit field, so one word covers 1 to 256 steps.
constexpr std::int32_t kMaxRunSteps = 256;
// The header holds the first coil word and the word count in 8 bits each.
constexpr std::int32_t kMaxHeaderField = 255;

} // namespace

namespace utils {

std::int32_t buffer::Flush() {
    if (used == 0) return 0;
    const std::int32_t result = send(data.data(), used / 4);
    // The words are let go only after a send that returned 0; after any other result they are
    // still held.
    if (result == 0) used = 0;
    return result;
}

scanBuffer::scanBuffer(TarloClient* client, int node)
    : buffer(kCapacityBytes), client_(client), node_(client ? node : -1) {}

std::int32_t scanBuffer::Append(const std::uint32_t* words, std::int32_t count) {
    if (data.empty() && isTarlo()) data.resize(capacity / 4);
    if (!isTarlo()) {
        // An object-protocol card takes its whole stream in one write, however long.
        data.resize(used / 4);
        data.insert(data.end(), words, words + count);
        used += count * 4;
        return 0;
    }
    const std::int32_t capacityWords = capacity / 4;
    // Words that just fit are kept without sending. With room for 100 words, 60 held and 250
    // coming, this sends the 60, the loop sends 100 and 100 straight from the caller's array, and
    // 50 stay held.
    if (count > capacityWords - used / 4 && used > 0) {
        if (const std::int32_t e = SendBlock(data.data(), used / 4); e != 0) return e;
        used = 0;
    }
    while (count > capacityWords) {
        if (const std::int32_t e = SendBlock(words, capacityWords); e != 0) return e;
        words += capacityWords;
        count -= capacityWords;
    }
    std::copy(words, words + count, data.begin() + used / 4);
    used += count * 4;
    return 0;
}

std::int32_t scanBuffer::Flush() {
    // A pending run is not in the stream yet, so it has to be written before the held words go
    // out.
    if (const std::int32_t e = FlushRun(); e != 0) return e;
    if (!isTarlo()) return 0;
    return buffer::Flush();
}

std::int32_t scanBuffer::SendBlock(const std::uint32_t* words, std::int32_t count) {
    std::uint32_t wordCount = static_cast<std::uint32_t>(count);
    const std::uint32_t* array = words;
    return recordSend(tarloSendCommand(client_, node_, kScanBlock, "%a4", &wordCount, &array));
}

std::int32_t scanBuffer::recordSend(std::int32_t result) {
    if (result == 0 || result == 2) {
        ++blocksSent_;
        return 0;
    }
    const std::int32_t code = result < 0 ? result : std::int32_t{TARLO_ARGUMENT_MISMATCH};
    // The first failure is kept; later ones do not overwrite it.
    if (failure_ == 0) failure_ = code;
    return code;
}

std::int32_t scanBuffer::AddRun(std::int32_t k, bool last, std::uint8_t sep, std::uint8_t semi,
                                std::uint8_t slash) {
    if (pendingRun_ >= 0 && (pendingSep_ != sep || pendingSemi_ != semi || pendingSlash_ != slash))
        if (const std::int32_t e = FlushRun(); e != 0) return e;
    if (pendingRun_ < 0) {
        pendingRun_ = k;
        pendingSep_ = sep;
        pendingSemi_ = semi;
        pendingSlash_ = slash;
    } else {
        // The pending value is steps less one, so joining adds k + 1: three single steps (k = 0)
        // give 0, 1, 2.
        pendingRun_ += k + 1;
    }
    if (!last) return 0;
    // The final step of the list goes out as the marker.
    --pendingRun_;
    // After three equal steps the value 2 has dropped to 1, a word for two steps, and the marker
    // is the third. A lone last step drops to -1 and leaves just the marker.
    if (pendingRun_ >= 0) {
        if (const std::int32_t e = FlushRun(); e != 0) return e;
    } else {
        pendingSep_ = pendingSemi_ = pendingSlash_ = 0;
    }
    const std::uint32_t marker = makeCoilHeaderWord(tag, 0, 0, true, sep, semi, slash);
    return Append(&marker, 1);
}

std::int32_t scanBuffer::FlushRun() {
    if (pendingRun_ < 0) return 0;
    const std::int32_t p = pendingRun_;
    const std::uint8_t sep = pendingSep_, semi = pendingSemi_, slash = pendingSlash_;
    // Cleared before the words are appended, so a failed send does not leave the run to be written
    // a second time.
    pendingRun_ = -1;
    pendingSep_ = pendingSemi_ = pendingSlash_ = 0;
    // A pending value of 600 stands for 601 steps: two words of 256 steps, then one with 600 % 256
    // = 88, which covers the other 89.
    for (std::int32_t i = 0; i < p / kMaxRunSteps; ++i) {
        const std::uint32_t word = makeCoilHeaderWord(tag, kMaxRunSteps - 1, 0, false, sep, semi, slash);
        if (const std::int32_t e = Append(&word, 1); e != 0) return e;
    }
    const std::uint32_t word = makeCoilHeaderWord(tag, p % kMaxRunSteps, 0, false, sep, semi, slash);
    return Append(&word, 1);
}

std::int32_t scanBuffer::takeBlocksSent() {
    return std::exchange(blocksSent_, 0);
}

std::vector<std::uint32_t> scanBuffer::heldWords() const {
    // For a Tarlo card data is sized to the whole capacity, so used, not data.size(), tells where
    // the valid words end.
    return std::vector<std::uint32_t>(data.begin(), data.begin() + used / 4);
}

} // namespace utils

// Steps through all 15 nonzero 4-bit values before repeating (1, 2, 4, 9, 3, 6, 13, ...); 0 would
// stay 0 for ever.
std::uint32_t nextScanTag(std::uint32_t t) {
    return ((t << 1) & 15) | (((t >> 2) ^ (t >> 3)) & 1);
}

std::uint32_t makeCoilHeaderWord(std::uint32_t& tag, std::int32_t first, std::int32_t count, bool last,
                                 std::uint8_t sep, std::uint8_t semi, std::uint8_t slash) {
    // Tag 1, first 2, count 3 and only sep set give 0x10020310, and the tag moves on to 2.
    const std::uint32_t word = (tag & 15) << 28 | (static_cast<std::uint32_t>(first) & 0xFF) << 16 |
                               (static_cast<std::uint32_t>(count) & 0xFF) << 8 | (last ? 1u : 0u) << 5 |
                               (sep ? 1u : 0u) << 4 | (slash ? 3u : 0u) << 2 | (semi ? 3u : 0u);
    tag = nextScanTag(tag);
    return word;
}

namespace {
// Made at load rather than on the first scan (see platform/ForkGuard.h).
const CoilStateBits kNoMask;
} // namespace

void writeScanStep(std::int32_t count, bool last, std::uint8_t sep, std::uint8_t semi, std::uint8_t slash,
                   std::vector<CoilStateBits>& images, const std::vector<CoilStateBits>& latchingReset,
                   utils::ScanBuffers& buffers, std::int32_t& outstanding) {
    const std::size_t cards = std::min(images.size(), buffers.size());
    for (std::size_t k = 0; k < cards; ++k) {
        utils::scanBuffer& buffer = *buffers[k];
        CoilStateBits& image = images[k];
        // Append results are not looked at here: a failed send stays recorded in the buffer.
        if (count >= 0) {
            buffer.AddRun(count, last, sep, semi, slash);
        } else if (image.firstDirty < 0) {
            buffer.AddRun(0, last, sep, semi, slash);
        } else {
            const std::int32_t first = image.firstDirty;
            const std::int32_t n = image.lastDirty - first + 1;
            if (first + n > static_cast<std::int32_t>(image.words.size()) || first > kMaxHeaderField ||
                n > kMaxHeaderField)
                throw InternalException(kScanListInternal, {});
            // The run holds earlier steps, so it must precede this header in both stream and tag
            // order.
            if (buffer.FlushRun() == 0) {
                const std::uint32_t header = makeCoilHeaderWord(buffer.tag, first, n, last, sep, semi, slash);
                if (buffer.Append(&header, 1) == 0) buffer.Append(image.words.data() + first, n);
            }
            // Reset before ClearBits, so that a range marked there is not wiped here.
            image.firstDirty = image.lastDirty = -1;
            // A latching-reset coil goes out set with the step that sets it and cleared with the
            // card's next step that carries coil words.
            image.ClearBits(k < latchingReset.size() ? latchingReset[k] : kNoMask);
        }
        // Taking the count sets it back to zero, so each block enters outstanding once.
        outstanding += buffer.takeBlocksSent();
    }
}

std::int32_t readScanBlockReplies(TarloClient* client, std::int32_t n, int* failedNode) {
    std::int32_t result = 0;
    if (failedNode != nullptr) *failedNode = -1;
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t status = 0;
        int node = -1;
        const int received = tarloReceiveReply(client, &node, ~kScanBlock, "%4", &status);
        const std::int32_t value = received < 0                     ? received
                                   : received == 0 || received == 1 ? status
                                                                    : std::int32_t{TARLO_ARGUMENT_MISMATCH};
        if (value < 0) {
            // Reading goes on after a failure, so that replies still due are not left behind; the
            // last failure is the one returned. Without a received reply there is no node to name,
            // hence -1.
            result = value;
            if (failedNode != nullptr) *failedNode = received < 0 ? -1 : node;
        }
    }
    return result;
}
