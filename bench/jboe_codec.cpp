// Encoding and decoding a realistic object-protocol body against a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "link/jboe/CodecSupport.h"

namespace {

// A coil image, a card listing and a nested status object, as one reply might carry them.
jboe::Object realisticBody() {
    jboe::Object body;
    // Held by reference, so that the entries land in the body itself and not in a copy.
    jboe::Object& coils = body["coil_states"];
    // The product is unsigned and wraps at 32 bits: i = 0 gives 0x9E3779B9, i = 1 gives
    // 0x3C6EF372. Widened to 64 bits, values above the signed 32-bit range stay positive.
    for (int i = 0; i < 64; ++i)
        coils[i] = static_cast<std::int64_t>(0x9E3779B9u * (i + 1) & 0xFFFFFFFFu);
    jboe::Object& cards = body["cards"];
    for (int slot = 0; slot < 8; ++slot) {
        jboe::Object& card = cards[slot];
        card["class"] = "switch";
        card["model"] = "ZS-" + std::to_string(4000 + slot);
        card["serial"] = "SN" + std::to_string(100000 + slot * 37);
        card["slot"] = slot + 1;
        card["firmware"] = "4.3." + std::to_string(slot);
        // Slots 0, 3 and 6 are offline, so both Boolean values occur.
        card["online"] = slot % 3 != 0;
    }
    jboe::Object& status = body["status"];
    status["self_test"]["result"] = 0;
    status["self_test"]["message"] = "passed";
    status["temperatures"][0] = 31.5;
    status["temperatures"][1] = 33.25;
    status["temperatures"][2] = 29.0;
    status["errors"].resize(0);
    status["debounce"]["is_debounced"] = true;
    status["debounce"]["time_ms"] = 3;
    return body;
}

constexpr std::size_t transportBuffer = 16384;

void BM_Encode(benchmark::State& state) {
    jboe::Object body = realisticBody();
    std::vector<std::uint8_t> buffer(transportBuffer);
    jboe::Encoder encoder;
    std::size_t bytes = 0;
    for (auto _ : state) {
        encoder.reset(body);
        // Each write fills the buffer from its start, and the loop goes on until nothing more
        // comes out. A body larger than the buffer would be encoded in several pieces.
        for (std::ptrdiff_t n; (n = encoder.write(buffer.data(), buffer.size())) > 0;)
            bytes += n;
        benchmark::DoNotOptimize(buffer.data());
    }
    // The count was summed over all iterations, so it is not multiplied by them.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_Encode);

void BM_Decode(benchmark::State& state) {
    // Encoded once before the loop, so only the decoding is timed.
    std::vector<std::uint8_t> bytes = jboe::testing::encode(realisticBody(), transportBuffer);
    jboe::Decoder decoder;
    for (auto _ : state) {
        // A fresh target each time keeps earlier results out of the decode. Building and
        // destroying it is part of the measured time.
        jboe::Object target;
        decoder.reset(target);
        benchmark::DoNotOptimize(decoder.feed(bytes.data(), bytes.size()));
        benchmark::DoNotOptimize(target);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Decode);

void BM_Memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> bytes = jboe::testing::encode(realisticBody(), transportBuffer);
    // Sized beforehand, so the loop copies without allocating.
    std::vector<std::uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy as a
        // dead store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Memcpy);

} // namespace
