// A registry look-up on a thread that is cancelled while it reads the registry folder: the COM
// runtime's look-ups return their answer and the cancellation acts at the thread's next point; a
// bare registry read that the cancellation ends leaves the store as it was. Either way the next
// look-up reads the folder again and finds the class, and the folder's file lock is free.
// Each case runs twice: as the process's first registry call, in a process of its own, and after a
// write from outside the process changed the hive the process had read.
#include "platform/Activation.h"
#include "platform/Guid.h"
#include "platform/Registry.h"
#include "platform/support/TestInterfaces.h"
#include "support/FreshProcess.h"
#include "support/RegistryDump.h"
#include "support/OwnCancellationPoint.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

const std::string kProgId = "Zelto.CancelledLookUp.1";
const std::u16string kWideProgId = u"Zelto.CancelledLookUp.1";
const std::string kClassKey = "CLSID\\" + guidToString(CLSID_TestPluginObject);

HRESULT progIdOfClass() {
    LPOLESTR progId = nullptr;
    HRESULT hr = ProgIDFromCLSID(CLSID_TestPluginObject, &progId);
    if (SUCCEEDED(hr) && std::u16string(progId) != kWideProgId) hr = E_UNEXPECTED;
    CoTaskMemFree(progId);
    return hr;
}

HRESULT classOfProgId() {
    CLSID found{};
    const HRESULT hr = CLSIDFromProgID(kWideProgId.c_str(), &found);
    return SUCCEEDED(hr) && found != CLSID_TestPluginObject ? E_UNEXPECTED : hr;
}

HRESULT instanceOfClass() {
    IUnknown* object = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_TestPluginObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                        reinterpret_cast<void**>(&object));
    if (object != nullptr) object->Release();
    return hr;
}

// The registry's own read, below the COM runtime: nothing holds cancellation off around it.
HRESULT bareRegistryRead() {
    return readRegistryText(HKEY_CLASSES_ROOT, kClassKey + "\\ProgID", "") == kProgId ? S_OK
                                                                                      : REGDB_E_CLASSNOTREG;
}

struct Case {
    const char* name;
    HRESULT (*lookUp)();
    // An exported function of the runtime: cancelled while it waits for the folder's lock, it returns
    // its answer. The bare read is cancelled before it starts, so that the cancellation acts at its
    // first point inside (the lock file's open or the hive's).
    bool heldByTheCall;
};

const Case kCases[] = {
    {"ProgIDFromCLSID", &progIdOfClass, true},
    {"CLSIDFromProgID", &classOfProgId, true},
    {"CoCreateInstance", &instanceOfClass, true},
// The address sanitizer does not follow an unwinding that starts at a point of the C library in
// code that does not expect it (it leaves the frames' checks behind, and the next thread on that
// stack trips over them): the bare read is left out there.
#if !defined(__SANITIZE_ADDRESS__)
    {"BareRegistryRead", &bareRegistryRead, false},
#endif
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

std::filesystem::path folderOf(pid_t owner) {
    return std::filesystem::temp_directory_path() / ("zelto-registry-cancel-" + std::to_string(owner));
}

std::filesystem::path lockFileOf(const std::filesystem::path& folder) {
    return folder / "registry.lock";
}

void registerTheClass() {
    ASSERT_TRUE(writeRegistryText(HKEY_CLASSES_ROOT, kClassKey + "\\InprocServer32", "", ZELTO_TEST_PLUGIN));
    ASSERT_TRUE(writeRegistryText(HKEY_CLASSES_ROOT, kClassKey + "\\ProgID", "", kProgId));
    ASSERT_TRUE(
        writeRegistryText(HKEY_CLASSES_ROOT, kProgId + "\\CLSID", "", guidToString(CLSID_TestPluginObject)));
}

// An open descriptor of the folder's lock file, of its own (a lock of another descriptor conflicts
// with it, in this process too).
class LockFile {
public:
    explicit LockFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {}
    ~LockFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    bool lockExclusively(bool wait) { return fd_ >= 0 && ::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0; }
    void unlock() { ::flock(fd_, LOCK_UN); }
    ino_t inode() const {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? st.st_ino : 0;
    }

private:
    int fd_;
};

// Whether nobody holds the lock file: another descriptor takes it exclusively at once.
bool lockIsFree(const std::filesystem::path& folder) {
    LockFile probe(lockFileOf(folder));
    return probe.lockExclusively(false);
}

// Whether a process waits for a lock of the file (the kernel lists such a waiter with "->").
bool someoneWaitsFor(ino_t inode) {
    std::ifstream locks("/proc/locks");
    const std::string suffix = ":" + std::to_string(inode);
    for (std::string line; std::getline(locks, line);) {
        if (line.find("->") == std::string::npos) continue;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            if (word.size() > suffix.size() && word.ends_with(suffix)) return true;
        }
    }
    return false;
}

bool waitUntil(auto&& condition) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct LookUpRun {
    HRESULT (*lookUp)() = nullptr;
    bool pendingAtCall = false;
    std::atomic<bool> started{false};
    std::atomic<bool> cancelSent{false};
    std::atomic<bool> returned{false};
    HRESULT result = E_FAIL;
};

void* lookUpThenReachAPoint(void* arg) {
    LookUpRun& run = *static_cast<LookUpRun*>(arg);
    if (run.pendingAtCall) {
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
        run.started = true;
        while (!run.cancelSent.load())
            std::this_thread::yield();
        pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr); // deferred: acts at the next point
    } else {
        run.started = true;
    }
    run.result = run.lookUp();
    run.returned = true;
    testsupport::ownCancellationPoint(); // the thread's own next point
    return nullptr;
}

// Runs the look-up on a thread that is cancelled inside it, then checks what it leaves behind.
void expectCancelledLookUpLeavesTheRegistryWhole(const Case& c, const std::filesystem::path& folder) {
    // Leaked if the thread never ends, so that it cannot write into a frame that is gone.
    auto* run = new LookUpRun;
    run->lookUp = c.lookUp;
    run->pendingAtCall = !c.heldByTheCall;
    LockFile blocker(lockFileOf(folder));
    if (c.heldByTheCall) {
        ASSERT_TRUE(blocker.lockExclusively(true));
    }
    pthread_t thread{};
    ASSERT_EQ(pthread_create(&thread, nullptr, lookUpThenReachAPoint, run), 0);
    ASSERT_TRUE(waitUntil([&] { return run->started.load(); }));
    if (c.heldByTheCall) {
        ASSERT_TRUE(waitUntil([&] { return someoneWaitsFor(blocker.inode()); }))
            << "the look-up never waited for the registry's lock";
    }
    pthread_cancel(thread);
    run->cancelSent = true;
    blocker.unlock();

    void* exit = nullptr;
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 10;
    if (pthread_timedjoin_np(thread, &exit, &until) != 0) {
        pthread_detach(thread);
        FAIL() << "the cancelled look-up did not end";
    }
    EXPECT_EQ(exit, PTHREAD_CANCELED);
    if (c.heldByTheCall) {
        EXPECT_TRUE(run->returned.load()) << "the cancellation acted inside the call";
        EXPECT_EQ(run->result, S_OK);
    } else {
        EXPECT_FALSE(run->returned.load()) << "the cancellation was meant to act inside the read";
    }
    delete run;

    // Before any other look-up: one would give back a shared lock that the cancelled read kept.
    EXPECT_TRUE(lockIsFree(folder)) << "the registry's file lock is still held";
    HRESULT again = E_FAIL;
    std::thread([&] { again = c.lookUp(); }).join();
    EXPECT_EQ(again, S_OK) << "the class is registered";
}

// Each test has the class registered in a folder of its own.
class RegistryCancelledLookUp : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        std::filesystem::remove_all(folder);
        registryUseFolder(folder.string());
        registerTheClass();
    }
    void TearDown() override {
        registryUseFolder("");
        std::filesystem::remove_all(folder);
    }
    const std::filesystem::path folder = folderOf(::getpid());
};

// The hive is written anew from outside the process: a new file, which the next read must read.
void rewriteFromOutside(const std::filesystem::path& hive) {
    std::stringstream text;
    text << std::ifstream(hive, std::ios::binary).rdbuf();
    const std::filesystem::path fresh = hive.string() + ".outside";
    std::ofstream(fresh, std::ios::binary) << text.str();
    std::filesystem::rename(fresh, hive);
}

TEST_P(RegistryCancelledLookUp, AfterTheHiveChanged) {
    ASSERT_EQ(GetParam().lookUp(), S_OK);
    rewriteFromOutside(folder / "HKLM.json");
    expectCancelledLookUpLeavesTheRegistryWhole(GetParam(), folder);
}

// The parent registers the class in its folder and lets the child's first registry call read it.
TEST_P(RegistryCancelledLookUp, AsTheProcessFirstRegistryCall) {
    registryUseFolder("");
    const testsupport::FreshOutcome child = testsupport::runInFreshProcess(
        std::string("Rows/RegistryCancelledLookUpChild.AsTheProcessFirstRegistryCall/") + GetParam().name);
    ASSERT_FALSE(child.hung);
    EXPECT_TRUE(child.passed()) << "status " << child.status;
}

INSTANTIATE_TEST_SUITE_P(Rows, RegistryCancelledLookUp, testing::ValuesIn(kCases), caseName);

class RegistryCancelledLookUpChild : public testing::TestWithParam<Case> {};

TEST_P(RegistryCancelledLookUpChild, AsTheProcessFirstRegistryCall) {
    ZELTO_ONLY_IN_FRESH_PROCESS();
    const std::filesystem::path folder = folderOf(::getppid());
    ASSERT_TRUE(std::filesystem::exists(folder / "HKLM.json"));
    // Read at the registry's first use, which is the cancelled look-up's.
    ::setenv("ZELTO_REGISTRY_DIR", folder.c_str(), 1);
    expectCancelledLookUpLeavesTheRegistryWhole(GetParam(), folder);
}

INSTANTIATE_TEST_SUITE_P(Rows, RegistryCancelledLookUpChild, testing::ValuesIn(kCases), caseName);

} // namespace
