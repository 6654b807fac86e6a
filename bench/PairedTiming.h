#pragma once
// Times an operation beside its floor in the same iterations, so both see the same machine state:
// the reported time is the operation's, and the counters give the floor's time, their ratio and
// the target ratio. Registered with repetitions, Google Benchmark reports the mean, median, standard
// deviation and coefficient of variation of every figure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace bench {

using Clock = std::chrono::steady_clock;

constexpr int kRepetitions = 9;

// `batch` runs of each per timed piece keep the clock's own cost out of very short operations; the
// counters are per run, the time column per batch.
template <class Operation, class Floor>
void timePaired(benchmark::State& state, double target, Operation&& operation, Floor&& floor, int batch = 1) {
    double operationSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < batch; ++i)
            operation();
        const auto middle = Clock::now();
        for (int i = 0; i < batch; ++i)
            floor();
        const auto end = Clock::now();
        const double piece = std::chrono::duration<double>(middle - start).count();
        operationSeconds += piece;
        floorSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(piece); // one iteration is one batch
    }
    const double runs = static_cast<double>(state.iterations()) * batch;
    state.counters["floor_us"] = benchmark::Counter(floorSeconds / runs * 1e6);
    state.counters["op_us"] = benchmark::Counter(operationSeconds / runs * 1e6);
    state.counters["ratio"] = benchmark::Counter(floorSeconds > 0 ? operationSeconds / floorSeconds : 0);
    state.counters["target"] = benchmark::Counter(target);
}

// The registration every paired figure uses.
inline benchmark::internal::Benchmark* paired(benchmark::internal::Benchmark* b) {
    return b->UseManualTime()
        ->Repetitions(kRepetitions)
        ->DisplayAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
}

} // namespace bench
