// A COM host activating in-process servers whose libraries do work of their own while they load:
// one reads the registry while another thread forks, one forks (its child reading the registry),
// one is a second copy of the driver's library, whose module registers its class object as it
// loads, one takes its time, while another thread forks: the fork waits for it, and the
// child's activation finds the library whole, and one activates the class of the first while it
// loads, so that the fork comes during a load inside a load: the child is refused the inner class.
// Each activation returns, with the servers' initialisers done. Built as a client is built,
// against include/ alone and linked to libZeltoSwitch.so; the servers use the same library, so the
// registry (kept in a folder of this program's own) and the class table are the process's one.
// Each case runs in a child process of its own, which is given a few seconds.
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "ZeltoCom/Activation.h"

namespace {

struct Server {
    const char* name;
    const char* classId; // registered with the library as its in-process server
    std::string library;
    bool forkDuringTheLoad = false;
};

std::string folder;

// The registry's machine hive as the library keeps it in its folder: each server's class with its
// library and a ProgID.
void writeRegistry(const Server* servers, int count) {
    std::string classes;
    for (int i = 0; i < count; ++i) {
        if (i > 0) classes += ",";
        classes += std::string("{\"name\":\"{") + servers[i].classId +
                   "}\",\"values\":[],\"keys\":["
                   "{\"name\":\"InprocServer32\",\"values\":[{\"name\":\"\",\"type\":1,\"text\":\"" +
                   servers[i].library +
                   "\"}],\"keys\":[]},"
                   "{\"name\":\"ProgID\",\"values\":[{\"name\":\"\",\"type\":1,\"text\":\"Zelto.Test" +
                   std::to_string(i) + "\"}],\"keys\":[]}]}";
    }
    std::ofstream(folder + "/HKLM.json")
        << "{\"name\":\"\",\"values\":[],\"keys\":[{\"name\":\"Software\",\"values\":[],\"keys\":["
           "{\"name\":\"Classes\",\"values\":[],\"keys\":[{\"name\":\"CLSID\",\"values\":[],\"keys\":["
        << classes << "]}]}]}]}";
}

bool copyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return in.good() && out.good();
}

// The activation of one server's class, in a child: 0 when it returned as it should.
int activate(const Server& server) {
    CLSID clsid{};
    const std::string text = std::string("{") + server.classId + "}";
    std::u16string wide(text.begin(), text.end());
    if (CLSIDFromString(reinterpret_cast<LPCOLESTR>(wide.c_str()), &clsid) != S_OK) return 10;
    void* object = nullptr;
    const HRESULT hr = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown, &object);
    if (hr != CLASS_E_CLASSNOTAVAILABLE || object != nullptr) return 11;
    void* library = dlopen(server.library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return 12;
    const auto loaded = reinterpret_cast<int (*)()>(dlsym(library, "zeltoTestServerLoaded"));
    const int status = loaded == nullptr || loaded() == 1 ? 0 : 13; // the driver's copy has none
    dlclose(library);
    return status;
}

int inChild(const Server& server, double seconds);

// The activation of a slow server's class on a thread of its own, with a fork made while the
// server's initialiser runs: the child's activation of the class finds the library whole.
int activateBesideAFork(const Server& server) {
    int begun[2];
    if (pipe(begun) != 0) return 20;
    setenv("ZELTO_TEST_SERVER_BEGUN_FD", std::to_string(begun[1]).c_str(), 1);
    int loaded = -1;
    std::thread loader([&] { loaded = activate(server); });
    char byte = 0;
    const bool inside = read(begun[0], &byte, 1) == 1;
    const int child = inside ? inChild(server, 10.0) : 21;
    loader.join();
    if (child != 0) return child == -1 ? 22 : child;
    return loaded;
}

// The child's exit status, or -1 when it had not ended after `seconds` (it is killed then).
int inChild(const Server& server, double seconds) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(static_cast<unsigned>(seconds) + 5);
        _exit(server.forkDuringTheLoad ? activateBesideAFork({server.name, server.classId, server.library})
                                       : activate(server));
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

} // namespace

int main() {
    char made[] = "/tmp/zelto-activation-XXXXXX";
    if (mkdtemp(made) == nullptr) return 1;
    folder = made;
    const std::string copy = folder + "/libZeltoSwitchCopy.so";
    const Server servers[] = {
        {"a server that reads the registry while a thread forks", "5A1E7000-0D5C-4F11-9A30-6E72F00000A1",
         ZELTO_SERVER_READS_BESIDE_A_FORK},
        {"a server that forks", "5A1E7000-0D5C-4F11-9A30-6E72F00000A2", ZELTO_SERVER_FORKS},
        {"a second copy of the driver's library", "5A1E7000-0D5C-4F11-9A30-6E72F00000A3", copy},
        {"a slow server beside a fork", "5A1E7000-0D5C-4F11-9A30-6E72F00000A4", ZELTO_SERVER_LOADS_SLOWLY,
         true},
        {"a server that activates the class of the one that reads beside a fork",
         "5A1E7000-0D5C-4F11-9A30-6E72F00000A5", ZELTO_SERVER_NESTS_A_LOAD},
    };
    constexpr int kServers = sizeof servers / sizeof servers[0];
    int failures = 0;
    if (!copyFile(ZELTO_LIBRARY, copy)) {
        std::fprintf(stderr, "the driver's library was not copied\n");
        return 1;
    }
    writeRegistry(servers, kServers);
    setenv("ZELTO_REGISTRY_DIR", folder.c_str(), 1);
    int skipped = 0;
    for (const Server& server : servers) {
#ifdef __SANITIZE_ADDRESS__
        // The address sanitizer's allocator is not fork-safe: a child forked while the loading thread
        // allocates may wait on the sanitizer's own lock for good. The other builds run this case.
        if (server.forkDuringTheLoad) {
            ++skipped;
            continue;
        }
#endif
        const int status = inChild(server, 10.0);
        if (status == 0) continue;
        ++failures;
        std::fprintf(stderr, "%s: %s (%d)\n", server.name,
                     status == -1 ? "the activation hung" : "the activation did not return as it should",
                     status);
    }
    for (const char* file : {"/HKLM.json", "/HKCU.json", "/registry.lock", "/libZeltoSwitchCopy.so"})
        std::remove((folder + file).c_str());
    rmdir(folder.c_str());
    std::printf("%d of %d activations returned as they should\n", kServers - failures - skipped,
                kServers - skipped);
    return failures == 0 ? 0 : 1;
}
