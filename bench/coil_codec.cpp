// Encoding and decoding a 64-word coil image, the body of every object-protocol coil write and read,
// beside a memcpy of the image's bytes measured in the same iterations.
#include <cstring>
#include <vector>

#include "PairedTiming.h"
#include "link/jboe/Decoder.h"
#include "link/jboe/Encoder.h"
#include "link/jboe/Object.h"

namespace {

constexpr std::size_t kWords = 64;
constexpr std::size_t kTransportBuffer = 16384;

void BM_CoilImageEncodeDecode(benchmark::State& state) {
    std::vector<std::uint32_t> words(kWords);
    for (std::size_t i = 0; i < kWords; ++i)
        words[i] = static_cast<std::uint32_t>(0x9E3779B9u * (i + 1));
    jboe::Object image;
    image.resize(0);
    for (std::size_t i = 0; i < kWords; ++i)
        image[i] = static_cast<std::int64_t>(words[i]);

    // Both ends keep their codec, buffer and target across bodies, as a connection handle does.
    std::vector<std::uint8_t> wire(kTransportBuffer);
    jboe::Encoder encoder;
    jboe::Decoder decoder;
    jboe::Object decoded;
    std::vector<std::uint32_t> copy(kWords);
    bench::timePaired(
        state, 50,
        [&] {
            encoder.reset(image);
            std::size_t length = 0;
            for (std::ptrdiff_t n; (n = encoder.write(wire.data() + length, wire.size() - length)) > 0;)
                length += static_cast<std::size_t>(n);
            decoder.reset(decoded);
            decoder.feed(wire.data(), length);
            benchmark::DoNotOptimize(decoded);
        },
        [&] {
            std::memcpy(copy.data(), words.data(), kWords * sizeof(std::uint32_t));
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        },
        256);
    if (!(decoded == image)) state.SkipWithError("the image did not survive the round trip");
}
BENCHMARK(BM_CoilImageEncodeDecode)->Apply([](auto* b) { bench::paired(b); });

} // namespace
