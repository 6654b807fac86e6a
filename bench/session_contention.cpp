// Many threads calling one session: 2, 4, 8 and 16 threads on one simulated 64 x 16 matrix, each calling
// back to back for a window, with the cheapest getter (the Boolean Cache), a channel attribute (the
// source-channel flag of its own row) and Connect + Disconnect of its own row and column. The same
// calls serialised by a plain std::mutex around each one (the session lock inside it then never
// contended) run in the same benchmark, window after window, so that both meet the same machine.
// Reported: calls per second of each, their ratio (session lock / mutex), the worst wait of one
// caller (the longest single call any thread saw) and, for the session lock, the typical wait of a
// call that had to sleep: the median and 90th percentile of the calls that took longer than a
// call that found the lock free or spun for it can take.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "GeneratedCards.h"
#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include <benchmark/benchmark.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 64, kColumns = 16;
constexpr auto kWindow = std::chrono::milliseconds(250);
constexpr int kWindows = 3; // of each kind, alternating
// Longer than any call that did not sleep: an uncontended call takes well under 10 us.
constexpr auto kSlept = std::chrono::microseconds(100);

framework::CZeltoSwitchModule& driverModule() {
    static framework::CZeltoSwitchModule module(driver::driverObjectMap());
    return module;
}

ViSession openMatrix() {
    driverModule();
    bench::provideMatrix(kRows, kColumns);
    const std::string options =
        "Simulate=true, DriverSetup=Slots=(2=" + bench::matrixName(kRows, kColumns) + ")";
    char resource[] = "sim::slot1_2";
    ViSession vi = VI_NULL;
    if (ZeltoSwitch_InitWithOptions(resource, VI_FALSE, VI_FALSE, options.c_str(), &vi) != VI_SUCCESS)
        throw std::runtime_error("no simulated session on " + options);
    return vi;
}

// One call of a workload by thread t.
using Work = bool (*)(ViSession vi, int t);

bool cheapGetter(ViSession vi, int) {
    ViBoolean cache = VI_FALSE;
    return ZeltoSwitch_GetAttributeViBoolean(vi, "", IVI_ATTR_CACHE, &cache) == VI_SUCCESS;
}

// The names prefix1 .. prefixN, made once.
std::vector<std::string> numbered(const char* prefix, int count) {
    std::vector<std::string> names;
    for (int k = 1; k <= count; ++k)
        names.push_back(prefix + std::to_string(k));
    return names;
}

const std::string& rowName(int t) {
    static const std::vector<std::string> names = numbered("R", kRows);
    return names.at(t);
}

const std::string& columnName(int t) {
    static const std::vector<std::string> names = numbered("C", kColumns);
    return names.at(t);
}

// The collection's names carry the card's slot (2!R1).
const std::string& qualifiedRowName(int t) {
    static const std::vector<std::string> names = numbered("2!R", kRows);
    return names.at(t);
}

bool channelAttribute(ViSession vi, int t) {
    ViBoolean source = VI_FALSE;
    return ZeltoSwitch_GetAttributeViBoolean(vi, qualifiedRowName(t).c_str(), IVISWTCH_ATTR_IS_SOURCE_CHANNEL,
                                             &source) == VI_SUCCESS;
}

bool connectDisconnect(ViSession vi, int t) {
    const char* row = rowName(t).c_str();
    const char* column = columnName(t).c_str();
    return ZeltoSwitch_Connect(vi, row, column) == VI_SUCCESS &&
           ZeltoSwitch_Disconnect(vi, row, column) == VI_SUCCESS;
}

struct Window {
    long calls = 0;
    double seconds = 0;
    Clock::duration worst{};
    std::vector<Clock::duration> slept; // the calls that waited asleep
};

double percentileUs(std::vector<Clock::duration> calls, double fraction) {
    if (calls.empty()) return 0;
    const auto at = calls.begin() + static_cast<long>(fraction * static_cast<double>(calls.size() - 1));
    std::nth_element(calls.begin(), at, calls.end());
    return std::chrono::duration<double, std::micro>(*at).count();
}

// threads threads call back to back for one window, each call alone or under `serialise`.
Window runWindow(ViSession vi, Work work, int threads, std::mutex* serialise) {
    std::atomic<bool> go{false}, stop{false};
    std::atomic<long> calls{0}, failures{0};
    std::vector<Clock::duration> worst(threads);
    std::vector<std::vector<Clock::duration>> slept(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            long mine = 0;
            Clock::duration longest{};
            while (!stop.load(std::memory_order_relaxed)) {
                const auto start = Clock::now();
                bool ok;
                if (serialise != nullptr) {
                    std::lock_guard lock(*serialise);
                    ok = work(vi, t);
                } else {
                    ok = work(vi, t);
                }
                const Clock::duration took = Clock::now() - start;
                longest = std::max(longest, took);
                if (took > kSlept) slept[t].push_back(took);
                if (!ok) ++failures;
                ++mine;
            }
            calls += mine;
            worst[t] = longest;
        });
    const auto begin = Clock::now();
    go = true;
    std::this_thread::sleep_for(kWindow);
    stop = true;
    for (auto& thread : pool)
        thread.join();
    if (failures.load() != 0) {
        ViStatus code = 0;
        char text[256] = "";
        ZeltoSwitch_GetError(vi, &code, sizeof text, text);
        throw std::runtime_error(std::string("a call failed: ") + text);
    }
    Window w;
    w.calls = calls.load();
    w.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    w.worst = *std::max_element(worst.begin(), worst.end());
    for (const auto& own : slept)
        w.slept.insert(w.slept.end(), own.begin(), own.end());
    return w;
}

void contention(benchmark::State& state, Work work) {
    const int threads = static_cast<int>(state.range(0));
    const ViSession vi = openMatrix();
    std::mutex plain;
    Window lock, mutex;
    for (auto _ : state) {
        for (int round = 0; round < kWindows; ++round) {
            for (bool serialised : {false, true}) {
                const Window w = runWindow(vi, work, threads, serialised ? &plain : nullptr);
                Window& sum = serialised ? mutex : lock;
                sum.calls += w.calls;
                sum.seconds += w.seconds;
                sum.worst = std::max(sum.worst, w.worst);
                sum.slept.insert(sum.slept.end(), w.slept.begin(), w.slept.end());
            }
        }
        state.SetIterationTime(lock.seconds + mutex.seconds);
    }
    ZeltoSwitch_close(vi);
    const double lockRate = lock.calls / lock.seconds, mutexRate = mutex.calls / mutex.seconds;
    state.counters["lock_calls_per_s"] = lockRate;
    state.counters["mutex_calls_per_s"] = mutexRate;
    state.counters["lock_vs_mutex"] = lockRate / mutexRate;
    state.counters["lock_worst_us"] = std::chrono::duration<double, std::micro>(lock.worst).count();
    state.counters["mutex_worst_us"] = std::chrono::duration<double, std::micro>(mutex.worst).count();
    state.counters["lock_slept_calls"] = static_cast<double>(lock.slept.size());
    state.counters["lock_slept_p50_us"] = percentileUs(lock.slept, 0.5);
    state.counters["lock_slept_p90_us"] = percentileUs(lock.slept, 0.9);
}

void BM_CheapGetter(benchmark::State& state) {
    contention(state, cheapGetter);
}
void BM_ChannelAttribute(benchmark::State& state) {
    contention(state, channelAttribute);
}
void BM_ConnectDisconnect(benchmark::State& state) {
    contention(state, connectDisconnect);
}

#define CONTENDED(bm)                                                                                        \
    BENCHMARK(bm)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
CONTENDED(BM_CheapGetter);
CONTENDED(BM_ChannelAttribute);
CONTENDED(BM_ConnectDisconnect);

} // namespace
