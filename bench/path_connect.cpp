// Connect and Disconnect of one path, per second: in a simulated session, and against an object-
// protocol card on the HTTP card emulator. Beside them, one bare HTTP PUT of the same coil-word body
// to the same emulator: the floor a Connect over HTTP cannot beat.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "BenchSession.h"
#include "emulator/HttpEmulator.h"
#include "link/http/Client.h"
#include "switch/driver/LibSwitch.h"
#include "switch/driver/LibSwitchPath.h"
#include "switch/path/EmulatedSwitchCard.h"

namespace {

using bench::kDataDir;
const char* kCardName = "slot1_2";

// A session that reads its card definitions from the test cards of the source tree.
bench::Session sessionOnTestCards(const std::string& resource, const std::string& options) {
    setenv("ZeltoLibs", kDataDir.c_str(), 1);
    return bench::Session(resource, options);
}

void connectDisconnect(benchmark::State& state, LibSwitchPath& path) {
    for (auto _ : state) {
        path.Connect("R1", "C1");
        path.Disconnect("R1", "C1");
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_ConnectDisconnectSimulated(benchmark::State& state) {
    bench::Session session =
        sessionOnTestCards("sim::" + std::string(kCardName), "Simulate=true, DriverSetup=Slots=(2=matrix)");
    connectDisconnect(state, *session.driver->Path);
}
BENCHMARK(BM_ConnectDisconnectSimulated);

void BM_ConnectDisconnectHttpEmulator(benchmark::State& state) {
    emulator::HttpEmulator server("127.0.0.1");
    pathtest::HttpSwitchCard card(server, kCardName, pathtest::readTextFile(kDataDir + "/matrix.dcf"),
                                  "MTX-2X3");
    bench::Session session = sessionOnTestCards("TCPIP0::" + server.host() + "::INSTR", "");
    connectDisconnect(state, *session.driver->Path);
}
BENCHMARK(BM_ConnectDisconnectHttpEmulator)->Unit(benchmark::kMicrosecond);

// The body a Connect of the matrix card writes: every coil word of the card.
void BM_BareCoilPutHttpEmulator(benchmark::State& state) {
    emulator::HttpEmulator server("127.0.0.1");
    pathtest::HttpSwitchCard card(server, kCardName, "", "MTX-2X3");
    jboe::Client client;
    const std::string path = server.cardPath(kCardName) + "switch/coil_states";
    jboe::Object body;
    body.resize(0);
    body[std::size_t{0}] = jboe::Object(1);
    for (auto _ : state)
        client.put({path}, {body});
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareCoilPutHttpEmulator)->Unit(benchmark::kMicrosecond);

} // namespace
