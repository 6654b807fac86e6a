// The COM class interface's Connect and Disconnect of one path beside the same pair on the driver
// core's path object of the same driver, measured in the same iterations, on simulated matrix cards
// of 64 x 16 and 2 x 3 crossings. The difference is what the COM face costs: the class body, the
// product body it forwards to, and the texts' conversion.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "BenchSession.h"
#include "GeneratedCards.h"
#include "PairedTiming.h"
#include "driver/object/ZeltoSwitch.h"
#include "switch/driver/LibSwitch.h"
#include "switch/driver/LibSwitchPath.h"

namespace {

constexpr double kTarget = 1.3;
constexpr int kBatch = 16;

// A driver object as the class factory makes it, initialised on one simulated card, closed and
// released however the benchmark ends.
class ComSession {
public:
    explicit ComSession(const std::string& options) {
        CComObject<ZeltoSwitch>* made = nullptr;
        if (CComObject<ZeltoSwitch>::CreateInstance(&made) != S_OK)
            throw std::runtime_error("no driver object");
        driver_ = made;
        driver_->AddRef();
        CComBSTR resource{std::string_view("sim::slot1_2")};
        CComBSTR opts{std::string_view(options)};
        if (root()->Initialize(resource, VARIANT_FALSE, VARIANT_FALSE, opts) != S_OK) {
            driver_->Release();
            CComPtr<IErrorInfo> info;
            CComBSTR text;
            if (GetErrorInfo(0, &info) == S_OK) info->GetDescription(&text);
            throw std::runtime_error("Initialize with \"" + options + "\" fails: " + text.toUtf8());
        }
    }
    ~ComSession() {
        root()->Close();
        driver_->Release();
    }
    ComSession(const ComSession&) = delete;
    ComSession& operator=(const ComSession&) = delete;

    IZeltoSwitch* root() { return driver_; }
    IIviSwtchPath& classPath() { return *driver_; }
    LibSwitchPath& corePath() { return *driver_->Core()->Path; }

private:
    CComObject<ZeltoSwitch>* driver_ = nullptr;
};

void comBesideCore(benchmark::State& state, const std::string& options) {
    ComSession session(options);
    IIviSwtchPath& com = session.classPath();
    LibSwitchPath& core = session.corePath();
    // A client holds its texts as BSTRs; the core takes narrow texts.
    const CComBSTR row{std::string_view("R1")}, column{std::string_view("C1")};
    if (com.Connect(row, column) != S_OK || com.Disconnect(row, column) != S_OK)
        throw std::runtime_error("the COM pair fails");
    bench::timePaired(
        state, kTarget,
        [&] {
            com.Connect(row, column);
            com.Disconnect(row, column);
        },
        [&] {
            core.Connect("R1", "C1");
            core.Disconnect("R1", "C1");
        },
        kBatch);
}

void BM_ComPathPairOverCore64x16(benchmark::State& state) {
    bench::provideMatrix(64, 16);
    comBesideCore(state, "Simulate=true, DriverSetup=Slots=(2=" + bench::matrixName(64, 16) + ")");
}
BENCHMARK(BM_ComPathPairOverCore64x16)->Apply([](auto* b) { bench::paired(b); });

void BM_ComPathPairOverCore2x3(benchmark::State& state) {
    setenv("ZeltoLibs", bench::kDataDir.c_str(), 1);
    comBesideCore(state, "Simulate=true, DriverSetup=Slots=(2=matrix)");
}
BENCHMARK(BM_ComPathPairOverCore2x3)->Apply([](auto* b) { bench::paired(b); });

} // namespace
