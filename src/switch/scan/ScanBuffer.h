#pragma once
// The scan-word stream of one card. Every step is either a coil-update header (tag, first coil word,
// word count, flags) followed by the changed coil words, or part of a run word that stands for up to
// 256 steps without change; the last step of a list without change is a marker word. Tarlo cards
// take the stream in blocks of at most 8192 bytes whose replies are collected later; an
// object-protocol card's stream is kept whole for the start.
#include <cstdint>
#include <memory>
#include <vector>

#include "switch/routing/CoilStateBits.h"

struct TarloClient;

namespace utils {

// A word buffer of fixed capacity that hands what it holds to a send operation.
class buffer {
public:
    explicit buffer(std::int32_t capacityBytes) : capacity(capacityBytes) {}
    virtual ~buffer() = default;
    buffer(const buffer&) = delete;
    buffer& operator=(const buffer&) = delete;

    // Sends what is held as one piece; 0 or the failed send's negative code.
    virtual std::int32_t Flush();
    virtual std::int32_t send(const std::uint32_t* words, std::int32_t count) = 0;

protected:
    std::vector<std::uint32_t> data;
    std::int32_t capacity; // bytes
    std::int32_t used = 0; // bytes held
};

class scanBuffer : public buffer {
public:
    static constexpr std::int32_t kCapacityBytes = 8192;

    // A null client: the card takes its stream over the object protocol and nothing is sent.
    scanBuffer(TarloClient* client, int node);

    std::int32_t Append(const std::uint32_t* words, std::int32_t count);
    std::int32_t Flush() override;
    std::int32_t send(const std::uint32_t* words, std::int32_t count) override {
        return SendBlock(words, count);
    }
    // One block command; its reply is collected later.
    std::int32_t SendBlock(const std::uint32_t* words, std::int32_t count);
    // k + 1 steps without change with the step's flags; the last step of the list becomes a marker.
    std::int32_t AddRun(std::int32_t k, bool last, std::uint8_t sep, std::uint8_t semi, std::uint8_t slash);
    std::int32_t FlushRun();

    bool isTarlo() const { return client_ != nullptr; }
    // Blocks sent since the last call.
    std::int32_t takeBlocksSent();
    // The first send that failed, 0 while none did: such a stream is incomplete.
    std::int32_t failure() const { return failure_; }
    // The whole stream of an object-protocol card; the unsent rest of a Tarlo card's.
    std::vector<std::uint32_t> heldWords() const;

    std::uint32_t tag = 15;

private:
    std::int32_t recordSend(std::int32_t result);

    TarloClient* client_;
    int node_;
    std::int32_t blocksSent_ = 0;
    std::int32_t failure_ = 0;
    std::int32_t pendingRun_ = -1; // steps - 1 of the run not yet written
    std::uint8_t pendingSep_ = 0;
    std::uint8_t pendingSemi_ = 0;
    std::uint8_t pendingSlash_ = 0;
};

using ScanBuffers = std::vector<std::unique_ptr<scanBuffer>>;

} // namespace utils

// The next tag of a stream: 15, 14, 12, 8, 1, 2, 4, 9, 3, 6, 13, 10, 5, 11, 7, then again.
std::uint32_t nextScanTag(std::uint32_t tag);
// A word of the stream with its flags: tag in 31-28 (the tag then advances), first in 23-16, count in
// 15-8, last in 5, sep in 4, slash in 3-2, semi in 1-0.
std::uint32_t makeCoilHeaderWord(std::uint32_t& tag, std::int32_t first, std::int32_t count, bool last,
                                 std::uint8_t sep, std::uint8_t semi, std::uint8_t slash);

// One step for every card: count >= 0 is a record of count + 1 empty steps; otherwise each card's
// changed words go out and its latching-reset coils are cleared in its image afterwards. A change
// that the header's 8-bit fields cannot express raises InternalException 0x80044404.
void writeScanStep(std::int32_t count, bool last, std::uint8_t sep, std::uint8_t semi, std::uint8_t slash,
                   std::vector<CoilStateBits>& images, const std::vector<CoilStateBits>& latchingReset,
                   utils::ScanBuffers& buffers, std::int32_t& outstanding);

// Reads n block replies from whichever card answers; 0 or the last failure met (all n are read),
// with the node it came from in *failedNode (-1 when no card's reply carried it).
std::int32_t readScanBlockReplies(TarloClient* client, std::int32_t n, int* failedNode = nullptr);
