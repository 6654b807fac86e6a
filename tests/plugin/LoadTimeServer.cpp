// An in-process server whose initialiser does, while its library loads, what a server may do then:
// read the registry while another thread of the process forks (SERVER_READS_BESIDE_A_FORK), or
// fork itself, its child reading the registry (SERVER_FORKS). It is built against the public
// headers and linked to libZeltoSwitch.so, so that it uses the process's own registry and class
// table. DllGetClassObject serves no class; zeltoTestServerLoaded() says whether the work of the
// initialiser succeeded.
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

#include "ZeltoCom/Activation.h"

namespace {

bool loaded = false;

// The server's own class (the one the test registers it for): its ProgID is in the registry.
constexpr CLSID kOwnClass = makeGuid(SERVER_CLASS);

bool readsTheRegistry() {
    LPOLESTR progId = nullptr;
    const HRESULT hr = ProgIDFromCLSID(kOwnClass, &progId);
    CoTaskMemFree(progId);
    return hr == S_OK;
}

bool childEndedWell(pid_t child) {
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#if defined(SERVER_READS_BESIDE_A_FORK)
void* forkOnce(void*) {
    const pid_t child = fork();
    if (child == 0) _exit(0);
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
