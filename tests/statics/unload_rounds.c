/* Loads and unloads a library in rounds, as a plugin host does, and checks that the unloads give back
 * what the loads made: the process's heap in use after the last round is what it was after the first
 * tenth of them, give or take a margin far below what one block kept a round would add, or else it
 * rose in no more than a few of the rounds: a block kept by every round raises it in each, whereas
 * an allocation made once (the C library's own, for a thread of a later round: on one processor the
 * threads' turns differ from run to run) raises it in one round, whatever its size. Each round
 * either makes no call, or opens, uses and closes a simulated session, or does that on threads that
 * end before the unload. Under the address sanitizer, whose allocator the heap's count does not
 * show, its leak check at exit finds what an unload kept (the library's pointers to it are gone). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ZeltoSwitch.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
enum { kCounted = 0 };
#else
enum { kCounted = 1 };
#endif

static const char* const kMux = "Simulate=true, DriverSetup=slots=(1=mux)";

typedef ViStatus (*Init)(ViRsrc, ViBoolean, ViBoolean, ViConstString, ViSession*);
typedef ViStatus (*Close)(ViSession);
typedef ViStatus (*GetBoolean)(ViSession, ViConstString, ViAttr, ViBoolean*);

struct Entries {
    Init init;
    Close close;
    GetBoolean getBoolean;
};

static int failed = 0;

static void fail(const char* what) {
    fprintf(stderr, "%s\n", what);
    failed = 1;
}

static void useASession(const struct Entries* entries) {
    ViSession vi = VI_NULL;
    ViBoolean cache = VI_FALSE;
    if (entries->init("SIM", VI_FALSE, VI_FALSE, kMux, &vi) != VI_SUCCESS) {
        fail("the open failed");
        exit(2);
    }
    if (entries->getBoolean(vi, "", IVI_ATTR_CACHE, &cache) != VI_SUCCESS) fail("the call failed");
    if (entries->close(vi) != VI_SUCCESS) fail("the close failed");
}

static void* useASessionOnAThread(void* entries) {
    useASession(entries);
    return NULL;
}

enum Use { kNoCall, kOneSession, kThreads };

static void round_(const char* path, enum Use use) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fail(dlerror());
        exit(2);
    }
    struct Entries entries = {(Init)dlsym(library, "ZeltoSwitch_InitWithOptions"),
                              (Close)dlsym(library, "ZeltoSwitch_close"),
                              (GetBoolean)dlsym(library, "ZeltoSwitch_GetAttributeViBoolean")};
    if (entries.init == NULL || entries.close == NULL || entries.getBoolean == NULL) {
        fail("an entry point is missing");
        exit(2);
    }
    if (use == kOneSession) useASession(&entries);
    if (use == kThreads) {
        pthread_t threads[3];
        for (int i = 0; i < 3; ++i)
            pthread_create(&threads[i], NULL, useASessionOnAThread, &entries);
        for (int i = 0; i < 3; ++i)
            pthread_join(threads[i], NULL);
    }
    if (dlclose(library) != 0) fail(dlerror());
    /* Unloaded, the library is not found without loading it. */
    void* still = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (still != NULL) {
        fail("the library stayed loaded");
        dlclose(still);
        exit(2);
    }
}

static size_t heapInUse(void) {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

int main(int argc, char** argv) {
    static const struct {
        const char* name;
        enum Use use;
    } kUses[] = {{"no call", kNoCall}, {"one session", kOneSession}, {"threads", kThreads}};
    if (argc != 3) {
        fprintf(stderr, "usage: %s LIBRARY ROUNDS\n", argv[0]);
        return 2;
    }
    /* The leak check needs only a few rounds, and the sanitizers' loads are slow. */
    const int rounds = kCounted ? atoi(argv[2]) : 12;
    /* Well below a block of the smallest size kept in each of the rounds after the first tenth. */
    const size_t margin = (size_t)rounds * 16 / 2;
    /* A leak of every round raises the heap in each of the rounds after the first tenth. */
    const int fewRounds = rounds / 10;
    for (size_t u = 0; u < sizeof kUses / sizeof kUses[0]; ++u) {
        size_t warm = 0, highest = 0;
        int rises = 0;
        for (int r = 0; r < rounds; ++r) {
            round_(argv[1], kUses[u].use);
            const size_t inUse = heapInUse();
            if (r == rounds / 10) warm = highest = inUse;
            if (r > rounds / 10 && inUse > highest) {
                highest = inUse;
                ++rises;
            }
        }
        const size_t now = heapInUse();
        if (kCounted && now > warm + margin && rises > fewRounds) {
            fprintf(stderr,
                    "%s: %zu bytes in use after the first tenth of %d rounds, %zu after them, risen in %d "
                    "of the rounds\n",
                    kUses[u].name, warm, rounds, now, rises);
            failed = 1;
        }
    }
    return failed;
}
