// The C face beside the COM interface it calls, on the same driver object of one simulated session
// and in the same iterations: ZeltoSwitch_Connect + ZeltoSwitch_Disconnect beside the IIviSwtchPath
// pair (a 64 x 16 and a 2 x 3 matrix), and attribute functions beside the COM getter or setter their
// row reaches: the scan mode (ViInt32) and delay (ViReal64), and the cheapest ones, the Boolean Cache
// and the resource descriptor string, whose COM member costs least beside the C face's own work. The COM
// caller holds its interface and its BSTRs, as a COM client does; the difference is what the C face
// itself costs.
//
// With ZELTO_BENCH_SECOND_THREAD set, an idle second thread runs in the process (IdleThread.h).

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "BenchSession.h"
#include "GeneratedCards.h"
#include "IdleThread.h"
#include "PairedTiming.h"
#include "ZeltoSwitch.h"
#include "ZeltoSwitchInterfaces.h"
#include "driver/module/DriverObjectMap.h"
#include "ivic/bridge/SessionBridge.h"
#include "platform/Bstr.h"

namespace {

constexpr double kPathTarget = 1.2;
constexpr double kAttributeTarget = 1.5;

// The driver class filed in the process's class table, as the shared library files it at load.
framework::CZeltoSwitchModule& driverModule() {
    static framework::CZeltoSwitchModule module(driver::driverObjectMap());
    return module;
}

// A C session on a simulated matrix card, and the interfaces a COM client would hold on its object.
class CSession {
public:
    CSession(int rows, int columns) {
        driverModule();
        std::string options = "Simulate=true, DriverSetup=Slots=(2=";
        if (rows == 2 && columns == 3) {
            setenv("ZeltoLibs", bench::kDataDir.c_str(), 1); // the 2 x 3 test card of the source tree
            options += "matrix)";
        } else {
            bench::provideMatrix(rows, columns);
            options += bench::matrixName(rows, columns) + ")";
        }
        char resource[] = "sim::slot1_2";
        if (ZeltoSwitch_InitWithOptions(resource, VI_FALSE, VI_FALSE, options.c_str(), &vi) != VI_SUCCESS)
            throw std::runtime_error("no simulated session on " + options);
        if (ivic::getSessionInterface(vi, path) != VI_SUCCESS ||
            ivic::getSessionInterface(vi, scan) != VI_SUCCESS ||
            ivic::getSessionInterface(vi, operation) != VI_SUCCESS)
            throw std::runtime_error("the driver object lacks an interface");
    }
    ~CSession() {
        path.Release();
        scan.Release();
        operation.Release();
        ZeltoSwitch_close(vi);
    }
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    ViSession vi = VI_NULL;
    CComPtr<IIviSwtchPath> path;
    CComPtr<IIviSwtchScan> scan;
    CComPtr<IIviDriverOperation> operation;
};

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

// ---- Connect and Disconnect ----

void BM_CConnectDisconnect(benchmark::State& state) {
    CSession session(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const CComBSTR row("R1"), column("C1");
    check(ZeltoSwitch_Connect(session.vi, "R1", "C1") == VI_SUCCESS &&
              ZeltoSwitch_Disconnect(session.vi, "R1", "C1") == VI_SUCCESS,
          "the C pair fails");
    bench::timePaired(
        state, kPathTarget,
        [&] {
            ZeltoSwitch_Connect(session.vi, "R1", "C1");
            ZeltoSwitch_Disconnect(session.vi, "R1", "C1");
        },
        [&] {
            session.path->Connect(row, column);
            session.path->Disconnect(row, column);
        },
        16);
}
BENCHMARK(BM_CConnectDisconnect)
    ->ArgNames({"rows", "columns"})
    ->Args({64, 16})
    ->Args({2, 3})
    ->Apply([](auto* b) { bench::paired(b); });

// ---- attributes ----

constexpr ViAttr kDelay = 1250025; // IviSwtch scan delay
constexpr ViAttr kCache = 1050004;
constexpr ViAttr kResource = 1050304; // the I/O resource descriptor

// A C attribute getter beside the COM getter its row reaches, both reading into values of their own.
template <class C, class Com, class I>
void getterBesideCom(benchmark::State& state, ViStatus (*get)(ViSession, ViConstString, ViAttr, C*),
                     ViAttr id, CComPtr<I> CSession::*itf, HRESULT (I::*comGet)(Com*)) {
    CSession session(2, 3);
    C value{};
    Com comValue{};
    check(get(session.vi, "", id, &value) == VI_SUCCESS, "the C getter fails");
    I& com = *(session.*itf);
    bench::timePaired(
        state, kAttributeTarget,
        [&] {
            get(session.vi, "", id, &value);
            benchmark::DoNotOptimize(value);
        },
        [&] {
            (com.*comGet)(&comValue);
            benchmark::DoNotOptimize(comValue);
        },
        64);
}

// A C attribute setter beside the COM setter its row reaches, both writing the same value.
template <class C, class Com, class I>
void setterBesideCom(benchmark::State& state, ViStatus (*set)(ViSession, ViConstString, ViAttr, C), ViAttr id,
                     C value, CComPtr<I> CSession::*itf, HRESULT (I::*comPut)(Com), Com comValue) {
    CSession session(2, 3);
    check(set(session.vi, "", id, value) == VI_SUCCESS, "the C setter fails");
    I& com = *(session.*itf);
    bench::timePaired(
        state, kAttributeTarget, [&] { set(session.vi, "", id, value); }, [&] { (com.*comPut)(comValue); },
        64);
}

void BM_CGetAttributeViInt32(benchmark::State& state) {
    getterBesideCom(state, ZeltoSwitch_GetAttributeViInt32, IVISWTCH_ATTR_SCAN_MODE, &CSession::scan,
                    &IIviSwtchScan::get_Mode);
}
BENCHMARK(BM_CGetAttributeViInt32)->Apply([](auto* b) { bench::paired(b); });

void BM_CSetAttributeViInt32(benchmark::State& state) {
    setterBesideCom(state, ZeltoSwitch_SetAttributeViInt32, IVISWTCH_ATTR_SCAN_MODE, ViInt32{1},
                    &CSession::scan, &IIviSwtchScan::put_Mode, IviSwtchScanModeBreakBeforeMake);
}
BENCHMARK(BM_CSetAttributeViInt32)->Apply([](auto* b) { bench::paired(b); });

void BM_CGetAttributeViReal64(benchmark::State& state) {
    getterBesideCom(state, ZeltoSwitch_GetAttributeViReal64, kDelay, &CSession::scan,
                    &IIviSwtchScan::get_Delay);
}
BENCHMARK(BM_CGetAttributeViReal64)->Apply([](auto* b) { bench::paired(b); });

void BM_CSetAttributeViReal64(benchmark::State& state) {
    setterBesideCom(state, ZeltoSwitch_SetAttributeViReal64, kDelay, ViReal64{0.25}, &CSession::scan,
                    &IIviSwtchScan::put_Delay, 0.25);
}
BENCHMARK(BM_CSetAttributeViReal64)->Apply([](auto* b) { bench::paired(b); });

void BM_CGetAttributeViBoolean(benchmark::State& state) {
    getterBesideCom(state, ZeltoSwitch_GetAttributeViBoolean, kCache, &CSession::operation,
                    &IIviDriverOperation::get_Cache);
}
BENCHMARK(BM_CGetAttributeViBoolean)->Apply([](auto* b) { bench::paired(b); });

void BM_CSetAttributeViBoolean(benchmark::State& state) {
    setterBesideCom(state, ZeltoSwitch_SetAttributeViBoolean, kCache, ViBoolean{VI_TRUE},
                    &CSession::operation, &IIviDriverOperation::put_Cache, VARIANT_BOOL{VARIANT_TRUE});
}
BENCHMARK(BM_CSetAttributeViBoolean)->Apply([](auto* b) { bench::paired(b); });

// The string the COM getter hands back is freed by its caller, here as in the C face.
void BM_CGetAttributeViString(benchmark::State& state) {
    CSession session(2, 3);
    char text[256];
    check(ZeltoSwitch_GetAttributeViString(session.vi, "", kResource, sizeof text, text) == VI_SUCCESS,
          "the C getter fails");
    bench::timePaired(
        state, kAttributeTarget,
        [&] {
            ZeltoSwitch_GetAttributeViString(session.vi, "", kResource, sizeof text, text);
            benchmark::DoNotOptimize(text);
        },
        [&] {
            BSTR value = nullptr;
            session.operation->get_IoResourceDescriptor(&value);
            benchmark::DoNotOptimize(value);
            SysFreeString(value);
        },
        64);
}
BENCHMARK(BM_CGetAttributeViString)->Apply([](auto* b) { bench::paired(b); });

} // namespace
