// The cost of judging a scan list at InitiateScan: a continuous break-after-make list of 256
// entries (entry i makes R(i % 64 + 1) -> C(i % 16 + 1), so the meter on R1 and the supply on R2
// never share a column) on a simulated 64 x 16 matrix whose rows R1 and R2 are sources. One
// iteration is InitiateScan (compiling the list through the routing model and judging the images
// the cards would pass through, across the wrap) and the DisconnectAll of the path it leaves.
// As in source_rule.cpp, the figures are instructions counted with callgrind on a Release build:
// the inclusive cost of scanPair, and of ScanCompiler::judgeImages within it
// (callgrind_annotate --inclusive=yes --threshold=100), over the calls of scanPair.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "BenchSession.h"
#include "GeneratedCards.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/LibSwitchScan.h"

namespace {

constexpr int kRows = 64;
constexpr int kColumns = 16;
constexpr int kEntries = 256;
constexpr std::int32_t kBreakAfterMake = 1;

std::string list() {
    std::string text;
    for (int i = 0; i < kEntries; ++i)
        text += (i ? ";R" : "R") + std::to_string(i % kRows + 1) + "->C" + std::to_string(i % kColumns + 1);
    return text;
}

struct Matrix {
    Matrix()
        : session((bench::provideMatrix(kRows, kColumns), "sim::slot1_2"),
                  "Simulate=true, DriverSetup=Slots=(2=" + bench::matrixName(kRows, kColumns) + ")"),
          scan(*session.driver->Scan) {
        ImpSwitchState& model = *dynamic_cast<ImpSwitch&>(*session.driver).switchState;
        for (const char* row : {"R1", "R2"})
            model.FindChannel(row)->SetSource(true);
        if (scan.put_Continuous(true) != 0 || scan.ConfigureList(list(), kBreakAfterMake) != 0)
            throw std::runtime_error("the list is not taken");
        // The first look of the source rule reads the model once; that is not the cost of a start.
        session.path().CanConnect("R1", "C1");
    }
    bench::Session session;
    LibSwitchScan& scan;
};

// Out of line, so that callgrind counts a start by name and without the session's opening.
[[gnu::noinline]] void scanPair(Matrix& m) {
    if (m.scan.Initiate() != 0) throw std::runtime_error("the start is refused");
    m.session.path().DisconnectAll();
}

void BM_InitiateContinuousScan(benchmark::State& state) {
    Matrix m;
    for (auto _ : state)
        scanPair(m);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InitiateContinuousScan)->Repetitions(3)->DisplayAggregatesOnly(true);

} // namespace
