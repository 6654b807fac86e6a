/* The registry's turn beside a thread that writes the registry back to back: a session's open reads
 * the registry in several calls, each waiting for the process's turn at the registry folder, while
 * a thread of the same process registers the server again and again (DllRegisterServer, one write of
 * the whole registration a turn). A thread that gives the turn back and asks again at once must not
 * keep it: the open waits for a few of the writer's turns at most, not for seconds. */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "ZeltoSwitch.h"
#include "test_time.h"

extern long DllRegisterServer(void);

static const char* const kMux = "Simulate=true, DriverSetup=slots=(1=mux)";

enum { kOpens = 20, kMostRegistrations = 10 };

static int writerStop = 0;
static long registrations = 0;

static void* registerBackToBack(void* unused) {
    (void)unused;
    while (!__atomic_load_n(&writerStop, __ATOMIC_SEQ_CST)) {
        if (DllRegisterServer() != 0) return (void*)1;
        __atomic_add_fetch(&registrations, 1, __ATOMIC_SEQ_CST);
    }
    return NULL;
}

/* Opens and closes kOpens simulated sessions; the slowest open's time and the most registrations
 * the writer finished during one open come back. */
static int openInTurn(double* total, double* slowest, long* mostTurns) {
    *total = 0.0;
    *slowest = 0.0;
    *mostTurns = 0;
    for (int i = 0; i < kOpens; ++i) {
        ViSession vi = VI_NULL;
        const long turnsBefore = __atomic_load_n(&registrations, __ATOMIC_SEQ_CST);
        const double start = secondsNow();
        if (ZeltoSwitch_InitWithOptions("SIM", VI_FALSE, VI_FALSE, kMux, &vi) != VI_SUCCESS) return 0;
        const double took = secondsNow() - start;
        const long turns = __atomic_load_n(&registrations, __ATOMIC_SEQ_CST) - turnsBefore;
        if (ZeltoSwitch_close(vi) != VI_SUCCESS) return 0;
        *total += took;
        if (took > *slowest) *slowest = took;
        if (turns > *mostTurns) *mostTurns = turns;
    }
    return 1;
}

static char folder[64];

static void removeFolder(void) {
    static const char* const files[] = {"registry.lock", "HKLM.json", "HKCU.json"};
    char path[128];
    for (size_t i = 0; i < sizeof files / sizeof files[0]; ++i) {
        snprintf(path, sizeof path, "%s/%s", folder, files[i]);
        unlink(path);
    }
    rmdir(folder);
}

int main(void) {
    snprintf(folder, sizeof folder, "/tmp/zelto-turn-registry-%d", (int)getpid());
    setenv("ZELTO_REGISTRY_DIR", folder, 1);
    atexit(removeFolder);
    if (DllRegisterServer() != 0) return fprintf(stderr, "the first registration failed\n"), 1;

    double aloneTotal = 0.0, aloneSlowest = 0.0;
    long unused = 0;
    if (!openInTurn(&aloneTotal, &aloneSlowest, &unused)) return fprintf(stderr, "an open failed alone\n"), 1;

    pthread_t writer;
    pthread_create(&writer, NULL, registerBackToBack, NULL);
    const struct timespec aMillisecond = {0, 1000000L};
    while (__atomic_load_n(&registrations, __ATOMIC_SEQ_CST) < 3) /* the writer has its pace */
        nanosleep(&aMillisecond, NULL);
    double total = 0.0, slowest = 0.0;
    long turns = 0;
    const int opened = openInTurn(&total, &slowest, &turns);
    __atomic_store_n(&writerStop, 1, __ATOMIC_SEQ_CST);
    void* writerFailed = NULL;
    pthread_join(writer, &writerFailed);
    printf("%d opens: alone %.3f s (slowest %.4f s); beside a thread registering back to back %.3f s "
           "(slowest %.4f s; at most %ld registrations during one open)\n",
           kOpens, aloneTotal, aloneSlowest, total, slowest, turns);
    if (!opened || writerFailed != NULL) return fprintf(stderr, "an open or a registration failed\n"), 1;

    /* An open makes some twelve registry calls, a registration some six, one of them the write of the
     * whole hive. Each call of the open waits for the writer's turn under way and those of about a
     * millisecond more at most, so the writer finishes a few registrations during one open, however
     * busy the machine; a turn that stays with the writer lets it finish dozens, or hundreds. */
    int failed = 0;
    if (turns > kMostRegistrations) {
        fprintf(stderr, "the writer registered %ld times during one open, more than %d\n", turns,
                kMostRegistrations);
        failed = 1;
    }
    /* In time: the bound leaves room for a loaded machine, and grows with the build's own pace (the
     * opens alone take some 0.03 s on the plain build, ten times that under a sanitizer); an open
     * left waiting for the writer to pause (seconds on the plain build) goes past it. */
    const double pace = aloneTotal > 0.03 ? aloneTotal / 0.03 : 1.0;
    const double bound = 0.25 * pace * timeScale();
    if (slowest > bound) {
        fprintf(stderr, "the slowest open beside the writer took %.3f s, more than %.2f s\n", slowest, bound);
        failed = 1;
    }
    return failed;
}
