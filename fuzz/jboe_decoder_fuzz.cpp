// Any bytes a card or the network sends must decode without a crash, a hang or unbounded stack use.
// Beyond that, feeding the same bytes in small pieces must give the same result as feeding them
// whole, and a decoded tree must survive its own round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The whole-body helpers of the unit tests; the fuzz targets have only src/ on their include path.
#include "../tests/link/jboe/CodecSupport.h"

using namespace jboe::testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes input(data, data + size);
    Decoded whole = decode(input, size ? size : 1);
    std::size_t piece = size ? 1 + data[0] % 13 : 1;
    Decoded cut = decode(input, piece);
    if (whole.consumed != cut.consumed || whole.complete != cut.complete) std::abort();
    if (whole.consumed >= 0 && !(whole.value == cut.value)) std::abort();
    if (!whole.complete) return 0;

    // Every body holds at least one byte, so an empty encoding means the encoder gave up.
    Bytes body = encode(whole.value);
    if (body.empty() || encode(whole.value, piece) != body) std::abort();
    Decoded again = decode(body, piece);
    if (!again.complete || again.consumed != static_cast<std::ptrdiff_t>(body.size())) std::abort();
    // An empty object decodes to undefined, so compare the canonical bytes rather than the trees.
    if (encode(again.value) != body) std::abort();
    return 0;
}
