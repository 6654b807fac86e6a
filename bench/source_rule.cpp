// The cost of the rule that no path joins two sources, on the main road: one Connect and one
// Disconnect of R1-C1 on a simulated 64 x 16 matrix, through the path capability and through the
// routing model alone, in four cases (the benchmark's argument):
//   0  no source channel;
//   1  rows R1 (a meter) and R2 (a supply) marked as sources, both idle;
//   2  the same, with the supply held on a path R2-C2 (a station's common case);
//   3  every row a source, with R2..R16 each holding a path to C2..C16.
// Timings on a shared machine spread by tens of per cent, so the figures in docs/architecture.md
// are instructions counted with callgrind on a Release build: the inclusive cost of pathPair or
// topologyPair (callgrind_annotate --inclusive=yes) over the iterations of every repetition (in
// the file --benchmark_out writes), run with --benchmark_filter='BM_PathConnectDisconnect/case:2/'
// and the like.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSession.h"
#include "GeneratedCards.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/LibSwitchPath.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/routing/SwitchTopology.h"

namespace {

constexpr int kRows = 64;
constexpr int kColumns = 16;

enum Case { kNoSource, kTwoIdle, kSupplyHeld, kEveryRowHeld };

std::string channel(char kind, int number) {
    return kind + std::to_string(number);
}

struct Matrix {
    explicit Matrix(int sources)
        : session((bench::provideMatrix(kRows, kColumns), "sim::slot1_2"),
                  "Simulate=true, DriverSetup=Slots=(2=" + bench::matrixName(kRows, kColumns) + ")"),
          model(*dynamic_cast<ImpSwitch&>(*session.driver).switchState) {
        row = model.FindChannel("R1");
        column = model.FindChannel("C1");
        if (!row || !column) throw std::runtime_error("no channels R1 and C1");
        const int marked = sources == kNoSource ? 0 : sources == kEveryRowHeld ? kRows : 2;
        for (int r = 1; r <= marked; ++r)
            model.FindChannel(channel('R', r))->SetSource(true);
        const int held = sources == kSupplyHeld ? 2 : sources == kEveryRowHeld ? kColumns : 1;
        for (int k = 2; k <= held; ++k)
            session.path().Connect(channel('R', k), channel('C', k));
        // What the rule's first look reads of the model once is not the cost of a pair.
        session.path().CanConnect("R1", "C1");
    }
    bench::Session session;
    ImpSwitchState& model;
    path::AbstractChannel* row = nullptr;
    path::AbstractChannel* column = nullptr;
};

void cases(benchmark::internal::Benchmark* b) {
    b->ArgName("case");
    for (int c : {kNoSource, kTwoIdle, kSupplyHeld, kEveryRowHeld})
        b->Arg(c);
    b->Repetitions(9)->DisplayAggregatesOnly(true);
}

// Out of line, so that callgrind counts a pair by name and without the session's opening.
[[gnu::noinline]] void pathPair(LibSwitchPath& path) {
    path.Connect("R1", "C1");
    path.Disconnect("R1", "C1");
}

[[gnu::noinline]] void topologyPair(Matrix& m, std::vector<CoilStateBits>& working) {
    m.model.topology->Connect(m.row, m.column, working);
    m.model.topology->Disconnect(m.row, m.column, working);
}

void BM_PathConnectDisconnect(benchmark::State& state) {
    Matrix m(static_cast<int>(state.range(0)));
    LibSwitchPath& path = m.session.path();
    for (auto _ : state)
        pathPair(path);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PathConnectDisconnect)->Apply(cases);

void BM_TopologyConnectDisconnect(benchmark::State& state) {
    Matrix m(static_cast<int>(state.range(0)));
    std::vector<CoilStateBits> working = m.model.images.commanded;
    for (auto _ : state) {
        topologyPair(m, working);
        benchmark::DoNotOptimize(working.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TopologyConnectDisconnect)->Apply(cases);

} // namespace
