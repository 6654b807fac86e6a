// A COM client's thread cancelled around the driver object: a cancellation pending when a method is
// called ends the thread before the method does anything; one that comes while a method runs lets
// it return its status and outputs and acts at the thread's next point; one pending at the last
// release (which closes the session, its call log and its cards) or at registration acts nowhere
// inside them, in a process of one thread too; a thread of the asynchronous type ends as
// cancelled. A case where a cancellation acted in the wrong place would abort the process runs in
// a child process.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/single_threaded.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "DriverFixture.h"
#include "HeldTree.h"
#include "platform/ComModule.h"
#include "support/FreshProcess.h"
#include "support/RegistryDump.h"
#include "support/OwnCancellationPoint.h"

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
    // The path face, for the tests that call it from another thread; not taken by open(), so that
    // the driver's own reference stays the last one unless a test takes it.
    CComPtr<IIviSwtchPath> path;
    void takePath() { path = as<IIviSwtchPath>(); }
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

// Whether this process holds a descriptor on the file `path`.
bool descriptorOpenOn(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path file = fs::weakly_canonical(path, error);
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (fs::read_symlink(entry.path(), unreadable) == file) return true;
    }
    return false;
}

// What a call hands its caller, as the calling thread keeps it in its own variables.
struct Returned {
    HRESULT status = E_FAIL;
    IUnknown* object = nullptr;
    BSTR text = nullptr;
};

// A thread that calls the driver while the test holds the driver's tree, so that the call waits
// inside, past its entry; the test cancels it there and then lets the call go on.
struct CallInside {
    LoggedDriver* driver = nullptr;
    void (*call)(LoggedDriver&, Returned&) = nullptr;
    bool asynchronous = false; // the thread's type: PTHREAD_CANCEL_ASYNCHRONOUS
    std::atomic<pid_t> tid{0};
    bool returned = false; // the call came back to the thread, with `got`
    Returned got;
    bool beyond = false; // the thread went on past its next cancellation point
};

void* callThenNextPoint(void* arg) {
    CallInside& run = *static_cast<CallInside*>(arg);
    if (run.asynchronous) pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    run.tid = ::gettid();
    Returned mine;
    run.call(*run.driver, mine);
    run.got = mine;
    run.returned = true;
    testsupport::ownCancellationPoint();
    run.beyond = true;
    return nullptr;
}

// A thread's stack of its own, never one that the C library kept from an ended thread: the record
// of such a thread still holds that thread's exit value, and a thread that ends with none would
// show it as its own.
class OwnStack {
public:
    OwnStack() {
        memory_ = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        pthread_attr_init(&attributes_);
        if (memory_ != MAP_FAILED) pthread_attr_setstack(&attributes_, memory_, kSize);
    }
    ~OwnStack() {
        pthread_attr_destroy(&attributes_);
        if (memory_ != MAP_FAILED) ::munmap(memory_, kSize);
    }
    OwnStack(const OwnStack&) = delete;
    OwnStack& operator=(const OwnStack&) = delete;
    bool made() const { return memory_ != MAP_FAILED; }
    const pthread_attr_t* attributes() const { return &attributes_; }

private:
    static constexpr std::size_t kSize = 8 << 20;
    void* memory_;
    pthread_attr_t attributes_;
};

// Runs the call of `run` on a thread cancelled while the call waits inside the driver; the
// thread's end as its join gives it. `waitedInside` tells whether the cancellation came there.
void* cancelInside(LoggedDriver& d, CallInside& run, bool& waitedInside) {
    run.driver = &d;
    waitedInside = false;
    // Outlives the thread: given back only after the join.
    const OwnStack stack;
    drvtest::HeldTree tree(*static_cast<framework::CNode*>(d.driver));
    pthread_t thread{};
    if (!stack.made() || pthread_create(&thread, stack.attributes(), callThenNextPoint, &run) != 0)
        return nullptr;
    while (run.tid.load() == 0)
        std::this_thread::yield();
    waitedInside = tree.waitUntilAsleepIn(run.tid.load());
    pthread_cancel(thread);
    tree.release();
    void* result = nullptr;
    pthread_join(thread, &result);
    return result;
}

// A method that hands out something the caller must give back, called by a thread cancelled while
// the method runs: the method returns it, the thread ends at its next point, and once the client has
// given back all it got the driver object is gone with its session.
struct OutputCall {
    const char* name;
    void (*call)(LoggedDriver&, Returned&);
    std::string (*output)(const Returned&); // what the output says, for the check
    std::string expected;
};

const OutputCall kOutputCalls[] = {
    {"InterfaceGetter",
     [](LoggedDriver& d, Returned& r) {
         IIviDriverIdentity* identity = nullptr;
         r.status = static_cast<IZeltoSwitch*>(d.driver)->get_Identity(&identity);
         r.object = identity;
     },
     [](const Returned& r) {
         CComBSTR vendor;
         if (r.object == nullptr) return std::string("<no object>");
         static_cast<IIviDriverIdentity*>(r.object)->get_Vendor(&vendor);
         return bstrToUtf8(vendor);
     },
     "Orv Instruments Corporation"},
    {"StringGetter",
     [](LoggedDriver& d, Returned& r) {
         const CComBSTR first = bstr("COM");
         const CComBSTR second = bstr("CH1");
         r.status = d.path->GetPath(first, second, &r.text);
     },
     [](const Returned& r) { return r.text != nullptr ? bstrToUtf8(r.text) : std::string("<no text>"); },
     "1!COM->1!CH1"},
};

void PrintTo(const OutputCall& row, std::ostream* out) {
    *out << row.name;
}

class CancelledDuringCall : public ::testing::TestWithParam<OutputCall> {};

TEST_P(CancelledDuringCall, TheMethodReturnsItsOutputAndTheThreadEndsAtItsNextPoint) {
    const OutputCall& row = GetParam();
    const LONG objectsBefore = comModuleLockCount();
    LoggedDriver d;
    ASSERT_TRUE(d.open());
    d.takePath();
    ASSERT_EQ(d.path->Connect(bstr("COM"), bstr("CH1")), S_OK);
    ASSERT_TRUE(descriptorOpenOn(d.log));

    CallInside run;
    run.call = row.call;
    bool waitedInside = false;
    void* result = cancelInside(d, run, waitedInside);
    ASSERT_TRUE(waitedInside) << "the call never waited on the held tree";
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_TRUE(run.returned) << "the method's return never reached its caller";
    EXPECT_FALSE(run.beyond) << "the pending cancellation did not act at the thread's next point";
    EXPECT_EQ(run.got.status, S_OK);
    EXPECT_EQ(row.output(run.got), row.expected);

    // The client gives back what it got: no reference of the driver is left anywhere.
    if (run.got.object) run.got.object->Release();
    SysFreeString(run.got.text);
    d.path.Release();
    EXPECT_EQ(d.driver->Release(), 0u);
    EXPECT_EQ(comModuleLockCount(), objectsBefore);
    EXPECT_FALSE(descriptorOpenOn(d.log)) << "the session's call log was not closed";
    EXPECT_NE(d.logText().find("Connect"), std::string::npos);
    std::remove(d.log.c_str());
}

INSTANTIATE_TEST_SUITE_P(ZeltoSwitchCancellation, CancelledDuringCall, ::testing::ValuesIn(kOutputCalls),
                         [](const ::testing::TestParamInfo<OutputCall>& info) { return info.param.name; });

// A thread of the asynchronous type cancelled while a call or a last release waits inside the
// driver: no abort, and the thread ends as cancelled (its join gives PTHREAD_CANCELED, not null).
struct AsynchronousCase {
    const char* name;
    void (*call)(LoggedDriver&, Returned&);
    int (*after)(LoggedDriver&); // failures seen after the thread ended
};

const AsynchronousCase kAsynchronousCases[] = {
    // A query with no point inside it, so the cancellation can act only as the call's hold ends.
    // Its output is a plain value: what such a thread's call hands out is lost to the cancellation.
    {"Call",
     [](LoggedDriver& d, Returned& r) {
         const CComBSTR first = bstr("COM");
         const CComBSTR second = bstr("CH2");
         IviSwtchPathCapabilityEnum capability{};
         r.status = d.path->CanConnect(first, second, &capability);
     },
     [](LoggedDriver& d) {
         int failures = check(static_cast<IZeltoSwitch*>(d.driver)->Close() == S_OK, "the next call works");
         d.path.Release();
         return failures + check(d.driver->Release() == 0, "the last release");
     }},
    {"LastRelease",
     [](LoggedDriver& d, Returned&) {
         d.path.Release();
         d.driver->Release();
     },
     [](LoggedDriver& d) {
         int failures = check(!descriptorOpenOn(d.log), "the release closed the call log");
         return failures + check(d.logText().find("Connect") != std::string::npos, "the log was kept");
     }},
};

int cancelAsynchronousInside(const AsynchronousCase& row) {
    const LONG objectsBefore = comModuleLockCount();
    LoggedDriver d;
    if (!d.open()) return 2;
    d.takePath();
    if (d.path->Connect(bstr("COM"), bstr("CH1")) != S_OK) return 2;
    CallInside run;
    run.call = row.call;
    run.asynchronous = true;
    bool waitedInside = false;
    void* result = cancelInside(d, run, waitedInside);
    int failures = check(waitedInside, "the thread waited inside the driver");
    failures += check(result == PTHREAD_CANCELED, "the thread ended as cancelled");
    failures += row.after(d);
    failures += check(comModuleLockCount() == objectsBefore, "the driver object is gone");
    std::remove(d.log.c_str());
    return failures == 0 ? 0 : 2;
}

void PrintTo(const AsynchronousCase& row, std::ostream* out) {
    *out << row.name;
}

class CancelledAsynchronous : public ::testing::TestWithParam<AsynchronousCase> {};

TEST_P(CancelledAsynchronous, TheThreadEndsAsCancelledWithNoAbort) {
    EXPECT_EXIT(std::exit(cancelAsynchronousInside(GetParam())), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(ZeltoSwitchCancellation, CancelledAsynchronous,
                         ::testing::ValuesIn(kAsynchronousCases),
                         [](const ::testing::TestParamInfo<AsynchronousCase>& info) {
                             return info.param.name;
                         });

// A process of one thread that sent itself a cancellation: the driver's uninterrupted work runs to
// its end, and the cancellation acts at the thread's next point after it, where the process ends
// with the test's result. Checks in these children run with cancellation off until then: a
// report's write() to stderr, a file's open, are points of the C library themselves.
TEST(ZeltoSwitchCancellationAloneChild, TheLastReleaseRunsToItsEnd) {
    ZELTO_ONLY_IN_FRESH_PROCESS();
    const LONG objectsBefore = comModuleLockCount();
    LoggedDriver d;
    ASSERT_TRUE(d.open());
    d.takePath();
    ASSERT_EQ(d.path->Connect(bstr("COM"), bstr("CH1")), S_OK);
    d.path.Release();
    ASSERT_TRUE(descriptorOpenOn(d.log));
    ASSERT_TRUE(__libc_single_threaded);

    pthread_cancel(pthread_self());
    const ULONG left = d.driver->Release();
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);

    EXPECT_EQ(left, 0u);
    EXPECT_EQ(comModuleLockCount(), objectsBefore);
    EXPECT_FALSE(descriptorOpenOn(d.log)) << "the call log was left open";
    const std::string log = d.logText();
    EXPECT_NE(log.find("Connect"), std::string::npos) << log;
    EXPECT_TRUE(!log.empty() && log.back() == '\n') << "the log ends in a partial line: " << log;
    std::remove(d.log.c_str());
    testsupport::exitAtThePendingCancellation();
}

TEST(ZeltoSwitchCancellationAloneChild, RegistrationRunsToItsEnd) {
    ZELTO_ONLY_IN_FRESH_PROCESS();
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("zelto-cancel-reg-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    ::setenv("ZELTO_REGISTRY_DIR", folder.c_str(), 1);
    void* library = ::dlopen(ZELTO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto* registerServer = reinterpret_cast<HRESULT (*)()>(::dlsym(library, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_TRUE(__libc_single_threaded);

    pthread_cancel(pthread_self());
    const HRESULT registered = registerServer();
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);

    EXPECT_EQ(registered, S_OK);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos)
            << "left behind: " << entry.path();
    const int lockFile = ::open((folder / "registry.lock").c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(lockFile, 0);
    EXPECT_EQ(::flock(lockFile, LOCK_EX | LOCK_NB), 0) << "the folder's file lock is still held";
    ::close(lockFile);
    registryUseFolder(folder.string());
    EXPECT_EQ(readRegistryText(HKEY_CLASSES_ROOT, "ZeltoSwitch.ZeltoSwitch\\CLSID", ""),
              guidToString(CLSID_ZeltoSwitch));
    registryUseFolder("");
    fs::remove_all(folder);
    testsupport::exitAtThePendingCancellation();
}

void expectFreshChildPasses(const char* filter) {
    const testsupport::FreshOutcome child = testsupport::runInFreshProcess(filter);
    ASSERT_FALSE(child.hung);
    EXPECT_TRUE(child.passed()) << "status " << child.status;
}

TEST(ZeltoSwitchCancellationTest, ASingleThreadedProcessCancelledBeforeTheLastReleaseReleasesItWhole) {
    expectFreshChildPasses("ZeltoSwitchCancellationAloneChild.TheLastReleaseRunsToItsEnd");
}

TEST(ZeltoSwitchCancellationTest, ASingleThreadedProcessCancelledBeforeRegistrationRegisters) {
    expectFreshChildPasses("ZeltoSwitchCancellationAloneChild.RegistrationRunsToItsEnd");
}

} // namespace
