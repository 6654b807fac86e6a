#pragma once
// Whole-body helpers over the streaming encoder and decoder, cutting the stream into pieces of a
// chosen size so that every resume point can be exercised.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "link/jboe/Decoder.h"
#include "link/jboe/Encoder.h"
#include "link/jboe/Object.h"

namespace jboe::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Encodes with buffers of `piece` bytes; fails the test through an empty result on -1.
inline Bytes encode(const Object& value, std::size_t piece = 4096) {
    Encoder encoder;
    encoder.reset(value);
    Bytes out;
    std::vector<std::uint8_t> buffer(piece);
    for (;;) {
        std::ptrdiff_t n = encoder.write(buffer.data(), buffer.size());
        if (n < 0) return {};
        if (n == 0) return out;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
}

struct Decoded {
    Object value;
    std::ptrdiff_t consumed = 0; // total, or -1 on failure
    bool complete = false;
};

// Feeds the bytes in pieces of `piece` bytes, stopping at the first short count.
inline Decoded decode(const Bytes& body, std::size_t piece = 4096) {
    Decoded result;
    Decoder decoder;
    decoder.reset(result.value);
    std::size_t offset = 0;
    while (offset < body.size()) {
        std::size_t n = std::min(piece, body.size() - offset);
        std::ptrdiff_t used = decoder.feed(body.data() + offset, n);
        if (used < 0) {
            result.consumed = -1;
            return result;
        }
        offset += static_cast<std::size_t>(used);
        if (static_cast<std::size_t>(used) < n) break;
    }
    result.consumed = static_cast<std::ptrdiff_t>(offset);
    result.complete = decoder.complete();
    return result;
}

} // namespace jboe::testing
