// Initialize and Close of one simulated matrix card of growing size. The figure per relay
// ("us_per_relay") stays flat when start-up is linear in the number of relays.
#include <memory>
#include <string>

#include "GeneratedCards.h"
#include "PairedTiming.h"
#include "switch/driver/LibSwitch.h"

namespace {

void BM_InitializeClose(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int columns = static_cast<int>(state.range(1));
    bench::provideMatrix(rows, columns);
    const std::string options =
        "Simulate=true, DriverSetup=Slots=(2=" + bench::matrixName(rows, columns) + ")";
    std::unique_ptr<LibSwitch> driver(LibSwitch::Create());
    double seconds = 0;
    for (auto _ : state) {
        const auto start = bench::Clock::now();
        driver->Initialize("sim::slot1_2", false, true, options);
        driver->Close();
        seconds += std::chrono::duration<double>(bench::Clock::now() - start).count();
    }
    const double relays = static_cast<double>(rows) * columns;
    state.counters["relays"] = benchmark::Counter(relays);
    state.counters["us_per_relay"] =
        benchmark::Counter(seconds / static_cast<double>(state.iterations()) / relays * 1e6);
}
BENCHMARK(BM_InitializeClose)
    ->Args({64, 16})
    ->Args({128, 32})
    ->Args({256, 64})
    ->Args({512, 128})
    ->Repetitions(bench::kRepetitions)
    ->DisplayAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace
