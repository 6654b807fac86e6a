// A plugin host unloads the library once it may, while a thread that used it ends and its end step
// gives back its COM error object. That object is either a program's own, whose last Release takes
// its time (or waits for the host's dlclose to return) and then frees a text it holds through the
// library, or one the driver made, whose release the program's allocator makes slow. However long
// the release takes, the thread returns into the library's code only while it is still there:
// every round ends with the thread joined, none with a crash. The driver's own object lets the
// unload go on once its release is over; a program's object keeps the library loaded. Each case runs
// in a process of its own, so that its first round meets a library that no earlier case has used.
// Built against the public headers alone; the library is opened with dlopen, as a host opens a plugin.
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "ZeltoCom/Bstr.h"
#include "ZeltoCom/ErrorInfo.h"

namespace {

// Whose error object the ending thread leaves, how its release behaves, and how many rounds the case
// makes.
struct Case {
    const char* name;
    int rounds;
    bool driversOwn;        // made by the driver, else the program's own
    useconds_t takes;       // how long the release takes once it has begun
    bool waitsForTheUnload; // whether it goes on only once the host's dlclose has returned
};

constexpr Case kCases[] = {
    {"brief", 20, false, 50 * 1000, false},
    {"slow", 10, false, 1500 * 1000, false}, // longer than a second, the most an unload once waited
    {"after-unload", 10, false, 0, true},    // held up by the unloading thread itself
    {"own-slow", 5, true, 1500 * 1000, false},
};

// The library's entries, found by their exported names (C++ functions).
struct Entries {
    HRESULT (*setErrorInfo)(ULONG, IErrorInfo*);
    HRESULT (*createErrorInfo)(ICreateErrorInfo**);
    BSTR (*sysAllocString)(const OLECHAR*);
    void (*sysFreeString)(BSTR);

    template <class F> static bool found(void* library, F& entry, const char* name) {
        entry = reinterpret_cast<F>(dlsym(library, name));
        return entry != nullptr;
    }
    bool find(void* library) {
        return found(library, setErrorInfo, "_Z12SetErrorInfojP10IErrorInfo") &&
               found(library, createErrorInfo, "_Z15CreateErrorInfoPP16ICreateErrorInfo") &&
               found(library, sysAllocString, "_Z14SysAllocStringPKDs") &&
               found(library, sysFreeString, "_Z13SysFreeStringPDs");
    }
};

struct Ending {
    const Case* kind;
    Entries entries;
    sem_t begun;    // the end step's release has begun
    sem_t unloaded; // the host's dlclose has returned
    HRESULT set = E_FAIL;
};

// Set by a thread that leaves the driver's own object just before it returns: the first block given
// back on it afterwards, by its end step, tells the host and takes the case's time.
thread_local Ending* slowEnd = nullptr;

// The program's error object; its last Release tells the host it has begun.
class SlowlyReleased final : public IErrorInfo {
public:
    explicit SlowlyReleased(Ending& ending)
        : ending_(ending), text_(ending.entries.sysAllocString(u"held by the program's error object")) {}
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
            sem_post(&ending_.begun);
            if (ending_.kind->waitsForTheUnload) sem_wait(&ending_.unloaded);
            usleep(ending_.kind->takes);
            ending_.entries.sysFreeString(text_);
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
    Ending& ending_;
    BSTR text_;
};

HRESULT leaveTheProgramsObject(Ending& ending) {
    auto* object = new SlowlyReleased(ending);
    const HRESULT set = ending.entries.setErrorInfo(0, object);
    object->Release();
    return set;
}

HRESULT leaveTheDriversObject(Ending& ending) {
    ICreateErrorInfo* created = nullptr;
    IErrorInfo* info = nullptr;
    if (FAILED(ending.entries.createErrorInfo(&created))) return E_FAIL;
    const HRESULT asked = created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
    created->Release();
    if (FAILED(asked)) return asked;
    const HRESULT set = ending.entries.setErrorInfo(0, info);
    info->Release();
    slowEnd = &ending;
    return set;
}

// Leaves its error object to its end step.
void* endWithAnErrorObject(void* arg) {
    Ending& ending = *static_cast<Ending*>(arg);
    ending.set = ending.kind->driversOwn ? leaveTheDriversObject(ending) : leaveTheProgramsObject(ending);
    return nullptr;
}

const Case* caseNamed(const char* name) {
    for (const Case& kind : kCases)
        if (std::strcmp(kind.name, name) == 0) return &kind;
    return nullptr;
}

// Whether the host's dlclose left the library loaded.
bool stillLoaded(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (library != nullptr) dlclose(library);
    return library != nullptr;
}

// One load, a thread that ends with its error object, and the unload while its end step runs.
int unloadBesideAnEndStep(const char* path, const Case& kind, int round) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    Ending ending{&kind, {}, {}, {}};
    if (!ending.entries.find(library) || sem_init(&ending.begun, 0, 0) != 0 ||
        sem_init(&ending.unloaded, 0, 0) != 0) {
        std::fprintf(stderr, "an entry point is missing\n");
        return 2;
    }
    pthread_t thread;
    if (pthread_create(&thread, nullptr, endWithAnErrorObject, &ending) != 0) return 2;
    sem_wait(&ending.begun);
    if (dlclose(library) != 0) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    sem_post(&ending.unloaded);
    pthread_join(thread, nullptr);
    sem_destroy(&ending.begun);
    sem_destroy(&ending.unloaded);
    if (ending.set != S_OK) {
        std::fprintf(stderr, "round %d: SetErrorInfo failed\n", round);
        return 1;
    }
    if (stillLoaded(path) == kind.driversOwn) {
        std::fprintf(stderr, "round %d: the library is %s\n", round,
                     kind.driversOwn ? "still loaded" : "gone");
        return 1;
    }
    return 0;
}

void givenBack(void* block) noexcept {
    if (Ending* const ending = std::exchange(slowEnd, nullptr)) {
        sem_post(&ending->begun);
        usleep(ending->kind->takes);
    }
    std::free(block);
}

void* taken(std::size_t size) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

// The program's allocator, the C library's, which the library's blocks come from and go back to
// too; it is slow once on a thread marked slowEnd.
void* operator new(std::size_t size) {
    if (void* block = taken(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return taken(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return taken(size);
}
void operator delete(void* block) noexcept {
    givenBack(block);
}
void operator delete[](void* block) noexcept {
    givenBack(block);
}
void operator delete(void* block, std::size_t) noexcept {
    givenBack(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    givenBack(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    givenBack(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    givenBack(block);
}

int main(int argc, char** argv) {
    const Case* kind = argc == 3 ? caseNamed(argv[2]) : nullptr;
    if (kind == nullptr) {
        std::fprintf(stderr, "usage: %s LIBRARY brief|slow|after-unload|own-slow\n", argv[0]);
        return 2;
    }
    for (int round = 0; round < kind->rounds; ++round)
        if (const int failed = unloadBesideAnEndStep(argv[1], *kind, round)) return failed;
    std::printf("%d unloads beside a thread's end step (%s), none of them a crash\n", kind->rounds,
                kind->name);
    return 0;
}
