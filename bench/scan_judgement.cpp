// The cost of judging a scan list at InitiateScan: a continuous break-after-make list of 256
// entries (entry i makes R(i % 64 + 1) -> C(i % 16 + 1), so the meter on R1 and the supply on R2
// never share a column) on a simulated 64 x 16 matrix whose rows R1 and R2 are sources. One
// iteration is InitiateScan (compiling the list through the routing model and judging the images
// the cards would pass through, across the wrap) and the DisconnectAll of the path it leaves.
// The second case is a set of two such matrices (slots 2 and 3) and a continuous list of mode None
// whose 256 entries take turns on the two cards, each releasing its card's path of two entries
// before and making the next: each trigger changes one card. The third is the same set with a
// continuous break-after-make list whose entries take turns on the cards (entry i makes
// R(j % 64 + 1) -> C(j % 16 + 1), j = i / 2, on card 2 + i % 2): each trigger makes a path on one card
// and releases the other card's, so that it is judged on the combinations of the two.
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

// Entry i on card 2 + i % 2: R(j % 64 + 1) -> C(j % 16 + 1) with j = i / 2, after releasing that
// card's path of entry i - 2; the last two entries release the cards' last paths.
std::string alternatingList() {
    std::string text;
    auto path = [](int i) {
        const std::string card = std::to_string(2 + i % 2) + "!";
        const int j = i / 2;
        return card + "R" + std::to_string(j % kRows + 1) + "->" + card + "C" +
               std::to_string(j % kColumns + 1);
    };
    for (int i = 0; i < kEntries; ++i) {
        if (i) text += ";";
        if (i >= 2) text += "~" + path(i - 2) + (i + 2 < kEntries ? "&" : "");
        if (i + 2 < kEntries) text += path(i);
    }
    return text;
}

constexpr std::int32_t kNone = 2;

// Entry i: R(j % 64 + 1) -> C(j % 16 + 1) with j = i / 2 on card 2 + i % 2.
std::string takingTurnsList() {
    std::string text;
    for (int i = 0; i < kEntries; ++i) {
        const std::string card = std::to_string(2 + i % 2) + "!";
        const int j = i / 2;
        text += (i ? ";" : "") + card + "R" + std::to_string(j % kRows + 1) + "->" + card + "C" +
                std::to_string(j % kColumns + 1);
    }
    return text;
}

enum class Cards { One, TwoInTurn, TwoTogether };

struct Matrix {
    explicit Matrix(Cards set = Cards::One)
        : twoCards(set != Cards::One),
          session((bench::provideMatrix(kRows, kColumns), twoCards ? "sim::slot1_2,1_3" : "sim::slot1_2"),
                  "Simulate=true, DriverSetup=Slots=(2=" + bench::matrixName(kRows, kColumns) +
                      (twoCards ? ",3=" + bench::matrixName(kRows, kColumns) : std::string()) + ")"),
          scan(*session.driver->Scan) {
        ImpSwitchState& model = *dynamic_cast<ImpSwitch&>(*session.driver).switchState;
        for (const char* row : {"R1", "R2"})
            if (twoCards) {
                model.FindChannel(std::string("2!") + row)->SetSource(true);
                model.FindChannel(std::string("3!") + row)->SetSource(true);
            } else {
                model.FindChannel(row)->SetSource(true);
            }
        const std::string text = set == Cards::One         ? list()
                                 : set == Cards::TwoInTurn ? alternatingList()
                                                           : takingTurnsList();
        if (scan.put_Continuous(true) != 0 ||
            scan.ConfigureList(text, set == Cards::TwoInTurn ? kNone : kBreakAfterMake) != 0)
            throw std::runtime_error("the list is not taken");
        // The first look of the source rule reads the model once; that is not the cost of a start.
        session.path().CanConnect(twoCards ? "2!R1" : "R1", twoCards ? "2!C1" : "C1");
    }
    bool twoCards;
    bench::Session session;
    LibSwitchScan& scan;
};

// Out of line, so that callgrind counts a start by name and without the session's opening.
[[gnu::noinline]] void scanPair(Matrix& m) {
    if (m.scan.Initiate() != 0) throw std::runtime_error("the start is refused");
    m.session.path().DisconnectAll();
}

// One set of cards and its list, started again and again.
void BM_Initiate(benchmark::State& state, Cards set) {
    Matrix m(set);
    for (auto _ : state)
        scanPair(m);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Initiate, ContinuousScan, Cards::One)->Repetitions(3)->DisplayAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Initiate, TwoCardScan, Cards::TwoInTurn)->Repetitions(3)->DisplayAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Initiate, TwoCardChangeoverScan, Cards::TwoTogether)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

} // namespace
