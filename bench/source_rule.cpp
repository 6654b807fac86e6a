// The cost of the rule that no path joins two sources, on the main road: one Connect and one
// Disconnect of R1-C1 on a simulated 64 x 16 matrix, through the path capability and through the
// routing model alone, with no source channel and with rows R1 (a meter) and R2 (a supply) marked
// as sources. Run beside a build of the code before the rule to read the difference.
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

struct Matrix {
    explicit Matrix(bool sources)
        : session((bench::provideMatrix(kRows, kColumns), "sim::slot1_2"),
                  "Simulate=true, DriverSetup=Slots=(2=" + bench::matrixName(kRows, kColumns) + ")"),
          model(*dynamic_cast<ImpSwitch&>(*session.driver).switchState) {
        row = model.FindChannel("R1");
        column = model.FindChannel("C1");
        if (!row || !column) throw std::runtime_error("no channels R1 and C1");
        if (sources)
            for (const char* name : {"R1", "R2"})
                model.FindChannel(name)->SetSource(true);
    }
    bench::Session session;
    ImpSwitchState& model;
    path::AbstractChannel* row = nullptr;
    path::AbstractChannel* column = nullptr;
};

void BM_PathConnectDisconnect(benchmark::State& state) {
    Matrix m(state.range(0) != 0);
    LibSwitchPath& path = m.session.path();
    for (auto _ : state) {
        path.Connect("R1", "C1");
        path.Disconnect("R1", "C1");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PathConnectDisconnect)
    ->ArgName("sources")
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(9)
    ->DisplayAggregatesOnly(true);

void BM_TopologyConnectDisconnect(benchmark::State& state) {
    Matrix m(state.range(0) != 0);
    SwitchTopology& topology = *m.model.topology;
    std::vector<CoilStateBits> working = m.model.images.commanded;
    for (auto _ : state) {
        topology.Connect(m.row, m.column, working);
        topology.Disconnect(m.row, m.column, working);
        benchmark::DoNotOptimize(working.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TopologyConnectDisconnect)
    ->ArgName("sources")
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(9)
    ->DisplayAggregatesOnly(true);

} // namespace
