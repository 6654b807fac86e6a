// A program's object whose reference counting takes a mutex of the program's own, fetched from the
// class table or the Global Interface Table by one thread while another thread forks holding that
// mutex (taken before the fork, or by the program's own prepare handler). The driver runs none of
// the object's code under the tables' mutexes, which the fork handlers take: the fork returns, and
// the fetch after it. Each case runs in a child process of its own with a deadline, so that a hang
// fails the case instead of the test program.
#include "platform/Activation.h"
#include "platform/GlobalInterfaceTable.h"
#include "support/FreshProcess.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr CLSID kLockingClass = makeGuid("6A1C2E10-0500-4D5E-9F00-000000000500");

std::mutex programMutex;
std::atomic<bool> inAddRef{false};
std::atomic<bool> forkPrepared{false};
bool waitForPrepare = false; // the AddRef takes the mutex only once the program's prepare handler has it

void spinUntil(const std::atomic<bool>& flag) {
    while (!flag.load())
        std::this_thread::yield();
}

// Counts its references under the program's mutex, as an object guarding its state with one does.
class LockingObject final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (riid != IID_IUnknown) return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override {
        if (armed.exchange(false)) {
            inAddRef = true;
            if (waitForPrepare) spinUntil(forkPrepared);
        }
        std::lock_guard lock(programMutex);
        return ++references;
    }
    ULONG Release() override {
        std::lock_guard lock(programMutex);
        return --references; // lives for the whole case
    }
    std::atomic<bool> armed{false}; // the next AddRef tells the forking thread that it has begun

private:
    ULONG references = 1;
};

void takeProgramMutex() {
    programMutex.lock();
    forkPrepared = true;
}
void giveProgramMutexBack() {
    programMutex.unlock();
}

enum class Table { Classes, GlobalInterfaces };
enum class HeldBy { ForkingThread, PrepareHandler };

struct Case {
    const char* name;
    Table table;
    HeldBy heldBy;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// A fetch that runs the object's AddRef: a class object's look-up, or a Global Interface Table fetch.
std::function<bool()> fetcherFor(Table table, LockingObject& object) {
    if (table == Table::Classes) {
        DWORD cookie = 0;
        if (CoRegisterClassObject(kLockingClass, &object, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                  &cookie) != S_OK)
            return nullptr;
        return [] {
            IUnknown* found = nullptr;
            const HRESULT hr = CoGetClassObject(kLockingClass, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown,
                                                reinterpret_cast<void**>(&found));
            if (found != nullptr) found->Release();
            return hr == S_OK;
        };
    }
    IGlobalInterfaceTable* git = nullptr;
    if (getGlobalInterfaceTable(IGlobalInterfaceTable::iid, reinterpret_cast<void**>(&git)) != S_OK)
        return nullptr;
    DWORD cookie = 0;
    if (git->RegisterInterfaceInGlobal(&object, IID_IUnknown, &cookie) != S_OK) return nullptr;
    return [git, cookie] {
        IUnknown* found = nullptr;
        const HRESULT hr =
            git->GetInterfaceFromGlobal(cookie, IID_IUnknown, reinterpret_cast<void**>(&found));
        if (found != nullptr) found->Release();
        return hr == S_OK;
    };
}

// In a child of the test program: 0 when the fork and the fetch both returned as they should.
int forkBesideAFetch(const Case& c) {
    static LockingObject object;
    const std::function<bool()> fetch = fetcherFor(c.table, object);
    if (!fetch) return 10;
    waitForPrepare = c.heldBy == HeldBy::PrepareHandler;
    if (waitForPrepare) {
        // Registered after the driver's handlers, so it runs before them, as a program's does.
        if (pthread_atfork(takeProgramMutex, giveProgramMutexBack, giveProgramMutexBack) != 0) return 11;
    } else {
        programMutex.lock();
    }
    object.armed = true;
    bool fetched = false;
    std::thread fetcher([&] { fetched = fetch(); });
    spinUntil(inAddRef); // the fetch is inside the object's AddRef now
    const pid_t child = fork();
    if (child == 0) _exit(0);
    if (!waitForPrepare) programMutex.unlock();
    int status = 0;
    const bool childEnded = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status);
    fetcher.join();
    if (!childEnded) return 12;
    return fetched ? 0 : 13;
}

class ObjectCodeBesideFork : public testing::TestWithParam<Case> {};

TEST_P(ObjectCodeBesideFork, NeitherTheForkNorTheFetchWaitsForTheOther) {
    const int status = testsupport::statusOfForkedChild([] { return forkBesideAFetch(GetParam()); },
                                                        std::chrono::seconds(10));
    EXPECT_EQ(status, 0) << "-1: the fork or the fetch hung; 10, 11: set-up failed; 12: the fork's child; "
                            "13: the fetch failed";
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ObjectCodeBesideFork,
    testing::Values(
        Case{"ClassObjectWhileTheForkerHoldsTheMutex", Table::Classes, HeldBy::ForkingThread},
        Case{"ClassObjectWhileAPrepareHandlerTakesIt", Table::Classes, HeldBy::PrepareHandler},
        Case{"GlobalInterfaceWhileTheForkerHoldsTheMutex", Table::GlobalInterfaces, HeldBy::ForkingThread},
        Case{"GlobalInterfaceWhileAPrepareHandlerTakesIt", Table::GlobalInterfaces, HeldBy::PrepareHandler}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
