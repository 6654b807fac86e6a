// Repeated-capability selectors: the parse of 10,000 names as one bracket beside the same names in
// comma groups (and as ranges of one name each, for a setter), the parse of groups of huge ranges
// that select nothing, and the C face's getter and setter of many names on a simulated card of
// 100,003 channels, where every name is looked up by the driver's collection and, for the setter,
// by the core's too.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "ivic/selector/RepCapSelectorParser.h"
#include "support/ManyChannelCard.h"

namespace {

// Names Q1 .. Qn (or, as ranges, Q1-Q1 .. Qn-Qn), bracketed or in comma groups.
std::string selectorOf(int names, bool bracketed, bool ranges) {
    std::string s = bracketed ? "[" : "";
    for (int i = 1; i <= names; ++i) {
        const std::string name = "Q" + std::to_string(i);
        s += (i > 1 ? "," : "") + name + (ranges ? "-" + name : "");
    }
    return s + (bracketed ? "]" : "");
}

void BM_SelectorParse(benchmark::State& state) {
    const bool bracketed = state.range(1) != 0, ranges = state.range(2) != 0;
    const std::string selector = selectorOf(static_cast<int>(state.range(0)), bracketed, ranges);
    for (auto _ : state) {
        ivic::RepCapSelectorParser parser(selector.c_str());
        if (parser.Parse(ranges) != VI_SUCCESS) throw std::runtime_error("the selector does not parse");
        benchmark::DoNotOptimize(parser.items().data());
    }
    state.SetLabel(std::string(bracketed ? "bracket" : "comma groups") + (ranges ? ", ranges" : ""));
}
BENCHMARK(BM_SelectorParse)
    ->ArgNames({"names", "bracketed", "ranges"})
    ->Args({10000, 1, 0})
    ->Args({10000, 0, 0})
    ->Args({10000, 1, 1})
    ->Args({10000, 0, 1})
    ->Unit(benchmark::kMillisecond);

// Groups that select nothing, "x0-x9999:[]:a," over and over to the given size, with a prefix of
// the given length: each range's 10,000 names would be dropped with its group.
void BM_SelectorSelectingNothing(benchmark::State& state) {
    const std::string prefix(static_cast<std::size_t>(state.range(1)), 'x');
    const std::string group = prefix + "0-" + prefix + "9999:[]:a,";
    std::string selector;
    while (selector.size() < static_cast<std::size_t>(state.range(0)) * 1024)
        selector += group;
    for (auto _ : state) {
        ivic::RepCapSelectorParser parser(selector.c_str());
        if (parser.Parse(true) != VI_SUCCESS || !parser.items().empty())
            throw std::runtime_error("the selector does not parse to nothing");
    }
}
BENCHMARK(BM_SelectorSelectingNothing)
    ->ArgNames({"KiB", "prefix"})
    ->Args({64, 1})
    ->Args({64, 95})
    ->Args({256, 1})
    ->Args({256, 95})
    ->Unit(benchmark::kMillisecond);

// One simulated session on the 100,003-channel card, opened on first use and closed when the
// program ends, before the driver's class leaves the class table.
class BigCard {
public:
    BigCard() {
        testcards::provideManyChannelCard("mux100k", 100000, {"DUP", "Dup"});
        char resource[] = "sim";
        if (ZeltoSwitch_InitWithOptions(resource, VI_FALSE, VI_FALSE,
                                        "Simulate=true, DriverSetup=Slots=(1=mux100k)", &vi) != VI_SUCCESS)
            throw std::runtime_error("no simulated session on the 100,003-channel card");
    }
    ~BigCard() { ZeltoSwitch_close(vi); }
    BigCard(const BigCard&) = delete;
    BigCard& operator=(const BigCard&) = delete;

    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    ViSession vi = VI_NULL;
};

ViSession bigCardSession() {
    static BigCard card;
    return card.vi;
}

// Every (100,000 / n)th channel, in comma groups.
std::string spreadNames(int names) {
    std::string s;
    for (int i = 1; i <= names; ++i)
        s += (i > 1 ? "," : "") + std::string("1!CH") + std::to_string(i * (100000 / names));
    return s;
}

void BM_GetterOfManyNames(benchmark::State& state) {
    const ViSession vi = bigCardSession();
    const std::string selector = spreadNames(static_cast<int>(state.range(0)));
    ViBoolean value = VI_FALSE;
    for (auto _ : state) {
        if (ZeltoSwitch_GetAttributeViBoolean(vi, selector.c_str(), IVISWTCH_ATTR_IS_SOURCE_CHANNEL,
                                              &value) != VI_SUCCESS)
            throw std::runtime_error("the getter fails");
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_GetterOfManyNames)
    ->ArgName("names")
    ->Arg(1)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

void BM_SetterOfManyNames(benchmark::State& state) {
    const ViSession vi = bigCardSession();
    const std::string selector = spreadNames(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (ZeltoSwitch_SetAttributeViBoolean(vi, selector.c_str(), IVISWTCH_ATTR_IS_CONFIGURATION_CHANNEL,
                                              VI_FALSE) != VI_SUCCESS)
            throw std::runtime_error("the setter fails");
}
BENCHMARK(BM_SetterOfManyNames)
    ->ArgName("names")
    ->Arg(1)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

} // namespace
