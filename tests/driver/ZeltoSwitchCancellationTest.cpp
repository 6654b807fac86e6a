// A COM client's thread cancelled around the driver object: a cancellation pending when a method is
// called ends the thread before the method does anything, and one pending at the last release
// (which closes the session, its call log and its cards) acts nowhere inside it. Each case runs in a
// child process, since a cancellation acted on in the wrong place aborts the process.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "DriverFixture.h"

namespace {

using drvtest::bstr;

// A driver opened on simulated cards with its call log open.
struct LoggedDriver {
    CComObject<ZeltoSwitch>* driver = nullptr;
    std::string log = "/tmp/zelto-cancel-com-" + std::to_string(::getpid()) + ".log";

    bool open() {
        ::setenv("ZeltoLibs", ZELTO_TEST_DATA_DIR, 1);
        if (CComObject<ZeltoSwitch>::CreateInstance(&driver) != S_OK) return false;
        driver->AddRef();
        IZeltoSwitch* root = driver;
        if (root->Initialize(bstr("sim"), VARIANT_FALSE, VARIANT_FALSE, bstr(drvtest::kMuxSetup)) != S_OK)
            return false;
        return as<IZeltoSwitchInstrumentSpecific>()->OpenLogFile(bstr(log.c_str()), bstr("w")) == S_OK;
    }
    template <class I> CComPtr<I> as() {
        CComPtr<I> out;
        static_cast<framework::CNode*>(driver)->QueryInterface(I::iid, reinterpret_cast<void**>(&out.p));
        return out;
    }
    std::string logText() const {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

struct Pending {
    std::atomic<bool> cancelSent{false};
    std::atomic<bool> beyond{false}; // the thread went on past the driver's call
    void (*call)(LoggedDriver&) = nullptr;
    LoggedDriver* driver = nullptr;
};

// Calls the driver with a cancellation pending (deferred: enabling it acts on nothing).
void* callWithCancelPending(void* arg) {
    Pending& p = *static_cast<Pending*>(arg);
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    while (!p.cancelSent.load())
        std::this_thread::yield();
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    p.call(*p.driver);
    p.beyond = true;
    return nullptr;
}

// Runs `call` on a thread cancelled before it calls; the thread's end as join gives it.
void* runPending(LoggedDriver& driver, void (*call)(LoggedDriver&), bool& beyond) {
    Pending p;
    p.call = call;
    p.driver = &driver;
    pthread_t thread{};
    pthread_create(&thread, nullptr, callWithCancelPending, &p);
    pthread_cancel(thread);
    p.cancelSent = true;
    void* result = nullptr;
    pthread_join(thread, &result);
    beyond = p.beyond.load();
    return result;
}

int check(bool ok, const char* what) {
    if (!ok) std::fprintf(stderr, "failed: %s\n", what);
    return ok ? 0 : 1;
}

int pendingAtAMethod() {
    LoggedDriver d;
    if (!d.open()) return 2;
    bool beyond = false;
    void* result = runPending(
        d, [](LoggedDriver& driver) { driver.as<IIviSwtchPath>()->Connect(bstr("COM"), bstr("CH1")); }, beyond);
    int failures = check(result == PTHREAD_CANCELED && !beyond, "the thread ended at the call");
    CComBSTR path;
    failures += check(d.as<IIviSwtchPath>()->GetPath(bstr("COM"), bstr("CH1"), &path) != S_OK,
                      "the cancelled call connected nothing");
    failures += check(d.as<IIviSwtchPath>()->Connect(bstr("COM"), bstr("CH2")) == S_OK, "the next call works");
    failures += check(d.logText().find("Connect") != std::string::npos, "the log records the next call");
    IZeltoSwitch* root = d.driver;
    failures += check(root->Close() == S_OK, "close");
    d.driver->Release();
    std::remove(d.log.c_str());
    return failures == 0 ? 0 : 2;
}

int pendingAtTheLastRelease() {
    LoggedDriver d;
    if (!d.open()) return 2;
    d.as<IIviSwtchPath>()->Connect(bstr("COM"), bstr("CH1"));
    bool beyond = false;
    // The release closes the session: its log and its cards go, with no cancellation inside.
    void* result = runPending(d, [](LoggedDriver& driver) { driver.driver->Release(); }, beyond);
    int failures = check(result != PTHREAD_CANCELED && beyond, "the release ran to its end");
    failures += check(d.logText().find("Connect") != std::string::npos, "the log was kept");
    std::remove(d.log.c_str());
    return failures == 0 ? 0 : 2;
}

TEST(ZeltoSwitchCancellationTest, APendingCancellationEndsTheThreadBeforeAMethodDoesAnything) {
    EXPECT_EXIT(std::exit(pendingAtAMethod()), ::testing::ExitedWithCode(0), "");
}

TEST(ZeltoSwitchCancellationTest, NoCancellationActsInsideTheLastRelease) {
    EXPECT_EXIT(std::exit(pendingAtTheLastRelease()), ::testing::ExitedWithCode(0), "");
}

} // namespace
