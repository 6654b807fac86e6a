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

// Both ends keep their codec and buffer across bodies, as a connection handle does. A read fills a
// value of the caller's, made for it and released after it: range(0) is 1 for that, 0 for a target
// kept from the previous body.
void BM_CoilImageEncodeDecode(benchmark::State& state) {
    const bool newValue = state.range(0) != 0;
    std::vector<std::uint32_t> words(kWords);
    for (std::size_t i = 0; i < kWords; ++i)
        words[i] = static_cast<std::uint32_t>(0x9E3779B9u * (i + 1));
    jboe::Object image;
    image.resize(0);
    for (std::size_t i = 0; i < kWords; ++i)
        image[i] = static_cast<std::int64_t>(words[i]);

    std::vector<std::uint8_t> wire(kTransportBuffer);
    jboe::Encoder encoder;
    jboe::Decoder decoder;
    jboe::Object kept;
    const auto roundTrip = [&](jboe::Object& decoded) {
        encoder.reset(image);
        std::size_t length = 0;
        for (std::ptrdiff_t n; (n = encoder.write(wire.data() + length, wire.size() - length)) > 0;)
            length += static_cast<std::size_t>(n);
        decoder.reset(decoded);
        decoder.feed(wire.data(), length);
        benchmark::DoNotOptimize(decoded);
    };
    std::vector<std::uint32_t> copy(kWords);
    bench::timePaired(
        state, 50,
        [&] {
            if (newValue) {
                jboe::Object decoded;
                roundTrip(decoded);
            } else {
                roundTrip(kept);
            }
        },
        [&] {
            std::memcpy(copy.data(), words.data(), kWords * sizeof(std::uint32_t));
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        },
        256);
    jboe::Object last;
    roundTrip(last);
    if (!(last == image) || (!newValue && !(kept == image)))
        state.SkipWithError("the image did not survive the round trip");
}
BENCHMARK(BM_CoilImageEncodeDecode)->ArgName("new_value")->Arg(1)->Arg(0)->Apply([](auto* b) {
    bench::paired(b);
});

} // namespace
