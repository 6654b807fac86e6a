// Time of one Connect/Disconnect pair on a large generated matrix system, and how it grows with
// the card size: cards of N rows x 16 columns with 4 bus channels each, the buses of neighbouring
// cards joined by relays so that routes can run from card to card.
#include <benchmark/benchmark.h>

#include <string>

#include "switch/routing/TestGraph.h"

namespace {

constexpr int kCards = 8;
constexpr int kColumns = 16;
constexpr int kBuses = 4;

std::string name(const char* kind, int card, int index) {
    std::string text(kind);
    text.append(std::to_string(card)).append("_").append(std::to_string(index));
    return text;
}

std::string matrixSystem(int rows) {
    std::string d, ends = "ends";
    for (int card = 0; card < kCards; ++card) {
        int coil = 0;
        auto relay = [&](const std::string& from, const std::string& to) {
            d.append("relay ").append(name("K", card, coil)).append(" module=").append(std::to_string(card));
            d.append(": ")
                .append(from)
                .append(" > ")
                .append(to)
                .append("@")
                .append(std::to_string(coil))
                .append("\n");
            ++coil;
        };
        for (int b = 0; b < kBuses; ++b) {
            const std::string bus = name("bus", card, b);
            for (int r = 0; r < rows; ++r)
                relay(name("r", card, r), bus);
            for (int c = 0; c < kColumns; ++c)
                relay(name("c", card, c), bus);
            if (card + 1 < kCards) relay(bus, name("bus", card + 1, b));
        }
        for (int r = 0; r < rows; ++r)
            ends.append(" ").append(name("r", card, r));
        for (int c = 0; c < kColumns; ++c)
            ends.append(" ").append(name("c", card, c));
    }
    return d + ends;
}

// Connects and disconnects a walk of row/column pairs; farCard > 0 sends the column that many
// cards away, busy holds all buses but one of every card with other paths first.
void connectDisconnect(benchmark::State& state, int farCard, bool busy) {
    const int rows = static_cast<int>(state.range(0));
    routing_test::TestGraph g(matrixSystem(rows));
    auto& topology = g.topology;
    if (busy)
        for (int card = 0; card < kCards; ++card)
            for (int b = 0; b + 1 < kBuses; ++b)
                topology.Connect(g.ch(name("r", card, rows - 1 - b)), g.ch(name("c", card, kColumns - 1 - b)),
                                 g.image);
    int step = 0;
    for (auto _ : state) {
        const int card = step % kCards;
        auto* row = g.ch(name("r", card, (step * 7) % (rows - kBuses)));
        auto* column = g.ch(name("c", (card + farCard) % kCards, (step * 5) % (kColumns - kBuses)));
        topology.Connect(row, column, g.image);
        topology.Disconnect(row, column, g.image);
        ++step;
    }
    state.SetComplexityN(rows);
    state.SetItemsProcessed(state.iterations());
}

void BM_SameCard(benchmark::State& state) {
    connectDisconnect(state, 0, false);
}
void BM_SameCardBusy(benchmark::State& state) {
    connectDisconnect(state, 0, true);
}
void BM_ThreeCardsAway(benchmark::State& state) {
    connectDisconnect(state, 3, false);
}

BENCHMARK(BM_SameCard)->RangeMultiplier(2)->Range(16, 256)->Complexity();
BENCHMARK(BM_SameCardBusy)->RangeMultiplier(2)->Range(16, 256)->Complexity();
BENCHMARK(BM_ThreeCardsAway)->RangeMultiplier(2)->Range(16, 256)->Complexity();

} // namespace
