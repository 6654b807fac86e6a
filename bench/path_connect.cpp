// Connect and Disconnect of one path, per second: in a simulated session, and against an object-
// protocol card on the HTTP card emulator. Beside them, one bare HTTP PUT of the same coil-word body
// to the same emulator: the floor a Connect over HTTP cannot beat.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "emulator/HttpEmulator.h"
#include "link/http/Client.h"
#include "switch/driver/LibSwitch.h"
#include "switch/driver/LibSwitchPath.h"
#include "switch/path/EmulatedSwitchCard.h"

namespace {

// The test cards of the source tree this program was built from.
const std::string kDataDir =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "data").string();
const char* kCardName = "slot1_2";

struct Session {
    explicit Session(const std::string& resource, const std::string& options) : driver(LibSwitch::Create()) {
        setenv("ZeltoLibs", kDataDir.c_str(), 1);
        driver->Initialize(resource, false, true, options);
    }
    ~Session() {
        try {
            driver->Close();
        } catch (...) {
        }
    }
    std::unique_ptr<LibSwitch> driver;
};

void connectDisconnect(benchmark::State& state, LibSwitchPath& path) {
    for (auto _ : state) {
        path.Connect("R1", "C1");
        path.Disconnect("R1", "C1");
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_ConnectDisconnectSimulated(benchmark::State& state) {
    Session session("sim::" + std::string(kCardName), "Simulate=true, DriverSetup=Slots=(2=matrix)");
    connectDisconnect(state, *session.driver->Path);
}
BENCHMARK(BM_ConnectDisconnectSimulated);

void BM_ConnectDisconnectHttpEmulator(benchmark::State& state) {
    emulator::HttpEmulator server("127.0.0.1");
    pathtest::HttpSwitchCard card(server, kCardName, pathtest::readTextFile(kDataDir + "/matrix.dcf"),
                                  "MTX-2X3");
    Session session("TCPIP0::" + server.host() + "::INSTR", "");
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
