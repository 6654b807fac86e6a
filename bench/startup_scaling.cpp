// Initialize and Close of one simulated matrix card of growing size. The figure per relay
// ("us_per_relay") stays flat when start-up is linear in the number of relays; the paired figure
// sets a card of 16,384 relays beside one of 4,096 in the same iterations, so that a growth above
// linear shows as a ratio above 4 whatever the machine's load.
#include <memory>
#include <string>

#include "GeneratedCards.h"
#include "PairedTiming.h"
#include "switch/driver/LibSwitch.h"

namespace {

// One simulated session on a rows x columns matrix card.
class MatrixStartup {
public:
    MatrixStartup(int rows, int columns)
        : options_("Simulate=true, DriverSetup=Slots=(2=" + bench::matrixName(rows, columns) + ")"),
          driver_(LibSwitch::Create()) {
        bench::provideMatrix(rows, columns);
    }
    void operator()() {
        driver_->Initialize("sim::slot1_2", false, true, options_);
        driver_->Close();
    }

private:
    std::string options_;
    std::unique_ptr<LibSwitch> driver_;
};

void BM_InitializeClose(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int columns = static_cast<int>(state.range(1));
    MatrixStartup startup(rows, columns);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = bench::Clock::now();
        startup();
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

// 256 x 64 (16,384 relays) beside 128 x 32 (4,096 relays): linear start-up gives a ratio of 4.
void BM_StartupGrowth16kOver4k(benchmark::State& state) {
    MatrixStartup large(256, 64);
    MatrixStartup small(128, 32);
    // One untimed start-up of each first: otherwise the large card, timed first, alone pays for
    // growing the process's heap, which the small one then finds grown.
    large();
    small();
    bench::timePaired(state, 4.5, large, small);
}
// A few start-ups per repetition, so that one stall of a busy machine does not decide a repetition.
BENCHMARK(BM_StartupGrowth16kOver4k)->Apply([](auto* b) {
    bench::paired(b)->MinTime(2)->Unit(benchmark::kMillisecond);
});

} // namespace
