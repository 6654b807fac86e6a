// A plugin host unloads the library once it may, while a thread that used it ends: the thread's end
// step gives back its COM error object, a program's own whose last Release takes its time, and the
// host's dlclose comes while that Release runs. The unload waits for the end step, so the thread
// returns into the library's code while it is still there: every round ends with the thread
// joined, none with a crash. Built against the public headers alone; the library is opened with
// dlopen, as a host opens a plugin, so that its dlclose unmaps it.
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "ZeltoCom/ErrorInfo.h"

namespace {

constexpr int kRounds = 20;
constexpr useconds_t kSlowRelease = 50 * 1000;

// The error object of the ending thread; its last Release tells the host it has begun, then takes
// its time.
class SlowlyReleased final : public IErrorInfo {
public:
    explicit SlowlyReleased(sem_t* begun) : begun_(begun) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (riid != IID_IUnknown && riid != IID_IErrorInfo) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = static_cast<IErrorInfo*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++count_; }
    ULONG Release() override {
        const ULONG left = --count_;
        if (left == 0) {
            sem_post(begun_);
            usleep(kSlowRelease);
            delete this;
        }
        return left;
    }
    HRESULT GetGUID(GUID*) override { return E_NOTIMPL; }
    HRESULT GetSource(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetDescription(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetHelpFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetHelpContext(DWORD*) override { return E_NOTIMPL; }

private:
    std::atomic<ULONG> count_{1};
    sem_t* begun_;
};

using SetErrorInfoEntry = HRESULT (*)(ULONG, IErrorInfo*);

struct Ending {
    SetErrorInfoEntry setErrorInfo;
    sem_t begun;
    HRESULT set = E_FAIL;
};

// Leaves its error object to its end step.
void* endWithAnErrorObject(void* arg) {
    Ending& ending = *static_cast<Ending*>(arg);
    auto* object = new SlowlyReleased(&ending.begun);
    ending.set = ending.setErrorInfo(0, object);
    object->Release();
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    for (int round = 0; round < kRounds; ++round) {
        void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            std::fprintf(stderr, "%s\n", dlerror());
            return 2;
        }
        Ending ending{};
        // The exported name of SetErrorInfo(ULONG, IErrorInfo*), a C++ function.
        ending.setErrorInfo =
            reinterpret_cast<SetErrorInfoEntry>(dlsym(library, "_Z12SetErrorInfojP10IErrorInfo"));
        if (ending.setErrorInfo == nullptr || sem_init(&ending.begun, 0, 0) != 0) {
            std::fprintf(stderr, "SetErrorInfo is not there\n");
            return 2;
        }
        pthread_t thread;
        if (pthread_create(&thread, nullptr, endWithAnErrorObject, &ending) != 0) return 2;
        sem_wait(&ending.begun); // the end step's Release has begun
        if (dlclose(library) != 0) {
            std::fprintf(stderr, "%s\n", dlerror());
            return 1;
        }
        pthread_join(thread, nullptr);
        sem_destroy(&ending.begun);
        if (ending.set != S_OK) {
            std::fprintf(stderr, "round %d: SetErrorInfo failed\n", round);
            return 1;
        }
    }
    std::printf("%d unloads beside a thread's end step, none of them a crash\n", kRounds);
    return 0;
}
