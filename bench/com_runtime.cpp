// The COM runtime's commonest helpers, as the C face and its COM callers use them on every call with
// a string: a BSTR made and freed, a VARIANT cleared (empty, holding a number, holding a BSTR), a
// VARIANT copied, and a block of task memory made and freed. None of them reaches a point where a
// cancellation could act, unless what it releases is an object.
//
// With ZELTO_BENCH_SECOND_THREAD set, an idle second thread runs in the process (IdleThread.h).
#include <benchmark/benchmark.h>

#include "IdleThread.h"
#include "platform/Activation.h"
#include "platform/Bstr.h"
#include "platform/Variant.h"

namespace {

const OLECHAR kText[] = u"ZeltoSwitch resource descriptor";

void BM_BstrAllocFree(benchmark::State& state) {
    for (auto _ : state) {
        BSTR text = SysAllocString(kText);
        benchmark::DoNotOptimize(text);
        SysFreeString(text);
    }
}
BENCHMARK(BM_BstrAllocFree);

void BM_VariantClearEmpty(benchmark::State& state) {
    VARIANT v;
    VariantInit(&v);
    for (auto _ : state) {
        VariantClear(&v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_VariantClearEmpty);

void BM_VariantClearInteger(benchmark::State& state) {
    VARIANT v;
    VariantInit(&v);
    for (auto _ : state) {
        v.vt = VT_I4;
        v.lVal = 42;
        VariantClear(&v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_VariantClearInteger);

// A BSTR made for the VARIANT and freed by its clear.
void BM_VariantClearBstr(benchmark::State& state) {
    VARIANT v;
    VariantInit(&v);
    for (auto _ : state) {
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(kText);
        VariantClear(&v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_VariantClearBstr);

void BM_VariantCopyBstr(benchmark::State& state) {
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(kText);
    VARIANT copy;
    VariantInit(&copy);
    for (auto _ : state) {
        VariantCopy(&copy, &source);
        benchmark::DoNotOptimize(copy);
    }
    VariantClear(&copy);
    VariantClear(&source);
}
BENCHMARK(BM_VariantCopyBstr);

void BM_TaskMemAllocFree(benchmark::State& state) {
    for (auto _ : state) {
        void* block = CoTaskMemAlloc(64);
        benchmark::DoNotOptimize(block);
        CoTaskMemFree(block);
    }
}
BENCHMARK(BM_TaskMemAllocFree);

} // namespace
