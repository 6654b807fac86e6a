// One line of the method-call log, as each public call writes it: the parameters, the time stamp
// and the write that takes the line to the file, on a file this writer alone appends to and on one
// that a second log of the same process appends to as well (range(0) is the number of logs).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "link/errors/ErrorManager.h"
#include "link/log/FunctionLogger.h"

namespace {

void BM_CallLogLine(benchmark::State& state) {
    const std::string path = "/tmp/zelto_bench_calllog_" + std::to_string(::getpid()) + ".log";
    ErrorManager errors;
    std::vector<std::unique_ptr<FunctionLogger>> logs;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        logs.push_back(std::make_unique<FunctionLogger>(errors));
        logs.back()->openFile(path, "a");
    }
    std::size_t next = 0;
    for (auto _ : state) {
        FunctionLogger& log = *logs[next];
        next = (next + 1) % logs.size();
        log.logStringParam("channel1", "1!COM");
        log.logStringParam("channel2", "1!CH1");
        log.logFunctionCall("ImpSwitchPath::Connect");
    }
    logs.clear();
    std::remove(path.c_str());
}
BENCHMARK(BM_CallLogLine)->Arg(1)->Arg(2);

} // namespace
