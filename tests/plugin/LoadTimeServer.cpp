// An in-process server whose initialiser does, while its library loads, what a server may do then:
// read the registry while another thread of the process forks and is not waited for
// (SERVER_READS_BESIDE_A_FORK), fork itself, its child reading the registry (SERVER_FORKS), or take
// its time, telling the host when it has begun (SERVER_LOADS_SLOWLY), or activate the class of the
// server that reads the registry beside a fork, whose load is then one inside its own
// (SERVER_NESTS_A_LOAD). It is built against the public
// headers and linked to libZeltoSwitch.so, so that it uses the process's own registry and class
// table. DllGetClassObject serves no class; zeltoTestServerLoaded() says whether the work of the
// initialiser succeeded.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "ZeltoCom/Activation.h"

namespace {

bool loaded = false;

// The server's own class (the one the test registers it for): its ProgID is in the registry.
constexpr CLSID kOwnClass = makeGuid(SERVER_CLASS);

[[maybe_unused]] bool readsTheRegistry() {
    LPOLESTR progId = nullptr;
    const HRESULT hr = ProgIDFromCLSID(kOwnClass, &progId);
    CoTaskMemFree(progId);
    return hr == S_OK;
}

[[maybe_unused]] bool childEndedWell(pid_t child) {
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In a child forked while another thread of its parent was inside this initialiser: the library is
// only half made here, so an activation of its class is refused before it reaches it.
[[maybe_unused]] bool activationRefused() {
    void* object = nullptr;
    return CoGetClassObject(kOwnClass, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown, &object) ==
               CO_E_ERRORINDLL &&
           object == nullptr;
}

#if defined(SERVER_READS_BESIDE_A_FORK)
// The initialiser waits for this thread, and this thread's fork for the initialiser: the fork goes
// on once it has waited its bound.
void* forkOnce(void*) {
    const pid_t child = fork();
    if (child == 0) _exit(activationRefused() ? 0 : 1);
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(childEndedWell(child)));
}

__attribute__((constructor)) void onLoad() {
    pthread_t forker;
    if (pthread_create(&forker, nullptr, forkOnce, nullptr) != 0) return;
    usleep(100 * 1000); // the fork's prepare handler is under way by now
    const bool read = readsTheRegistry();
    void* forked = nullptr;
    pthread_join(forker, &forked);
    loaded = read && forked != nullptr;
}
#elif defined(SERVER_FORKS)
__attribute__((constructor)) void onLoad() {
    const pid_t child = fork();
    if (child == 0) _exit(readsTheRegistry() ? 0 : 1);
    loaded = childEndedWell(child) && readsTheRegistry();
}
#elif defined(SERVER_NESTS_A_LOAD)
// The inner server's fork comes while both loads are under way; its child is refused the inner
// class (and this one), and the inner server says whether it was.
__attribute__((constructor)) void onLoad() {
    void* object = nullptr;
    const HRESULT hr =
        CoGetClassObject(makeGuid(SERVER_INNER_CLASS), CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown, &object);
    void* inner = dlopen(SERVER_INNER_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    const auto innerLoaded =
        inner ? reinterpret_cast<int (*)()>(dlsym(inner, "zeltoTestServerLoaded")) : nullptr;
    loaded = hr == CLASS_E_CLASSNOTAVAILABLE && innerLoaded != nullptr && innerLoaded() == 1;
    if (inner) dlclose(inner);
}
#elif defined(SERVER_LOADS_SLOWLY)
__attribute__((constructor)) void onLoad() {
    if (const char* fd = getenv("ZELTO_TEST_SERVER_BEGUN_FD")) {
        const char byte = 'b';
        if (write(atoi(fd), &byte, 1) != 1) return;
    }
    usleep(300 * 1000);
    loaded = true;
}
#endif

} // namespace

extern "C" __attribute__((visibility("default"))) int zeltoTestServerLoaded() {
    return loaded ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID, REFIID, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}
