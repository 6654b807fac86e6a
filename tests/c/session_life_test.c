/* The life of a program around its sessions, seen from C: a program ends with its own exit status
 * however its threads hold or wait for a session, and no waiting thread is let into the driver
 * while the process exits; a thread cancelled while it waits for a session is cancelled, and the
 * holder, the other threads and the close go on. Each case runs in a child process of its own. */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "ZeltoSwitch.h"

static const char* const kMux = "Simulate=true, DriverSetup=slots=(1=mux)";

/* A waiter let into the driver during exit says so and ends the process with this status. */
enum { kWokenDuringExit = 3, kCaseFailed = 2 };

static ViSession session = VI_NULL;

static void pause_ms(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

static void say(const char* text) {
    (void)!write(2, text, strlen(text));
}

/* Registered before the session, so it runs after the driver's own exit handlers: the exit takes
 * long enough for a waiter let in at its start to run. */
static void slowExit(void) {
    pause_ms(200);
}

static void openSession(void) {
    atexit(slowExit);
    if (ZeltoSwitch_InitWithOptions("SIM", VI_FALSE, VI_FALSE, kMux, &session) != VI_SUCCESS) {
        say("the session did not open\n");
        _exit(kCaseFailed);
    }
}

static void* callTheSession(void* unused) {
    ViBoolean cache = VI_FALSE;
    (void)unused;
    if (ZeltoSwitch_GetAttributeViBoolean(session, "", IVI_ATTR_CACHE, &cache) == VI_SUCCESS) {
        say("a call got into the driver during exit\n");
        _exit(kWokenDuringExit);
    }
    return NULL;
}

static void* lockTheSession(void* unused) {
    (void)unused;
    if (ZeltoSwitch_LockSession(session, VI_NULL) == VI_SUCCESS) {
        say("a lock was granted during exit\n");
        _exit(kWokenDuringExit);
    }
    return NULL;
}

/* Two threads calling and two locking, all waiting for the session the caller holds. */
static void startWaiters(void) {
    void* (*const roles[])(void*) = {callTheSession, lockTheSession, callTheSession, lockTheSession};
    for (size_t i = 0; i < sizeof roles / sizeof roles[0]; ++i) {
        pthread_t thread;
        pthread_create(&thread, NULL, roles[i], NULL);
        pthread_detach(thread);
    }
    pause_ms(50); /* every waiter is asleep by now */
}

static void mainHoldsAndExits(void) {
    openSession();
    ZeltoSwitch_LockSession(session, VI_NULL);
    startWaiters();
    exit(0);
}

static void* holdAndExit(void* unused) {
    (void)unused;
    ZeltoSwitch_LockSession(session, VI_NULL);
    ZeltoSwitch_LockSession(session, VI_NULL);
    startWaiters();
    exit(1);
}

static void workerHoldsAndExits(void) {
    pthread_t worker;
    openSession();
    pthread_create(&worker, NULL, holdAndExit, NULL);
    pthread_join(worker, NULL); /* the worker's exit ends the process */
    exit(kCaseFailed);
}

static void* waitInConnect(void* unused) {
    (void)unused;
    ZeltoSwitch_Connect(session, "COM", "CH1");
    return NULL;
}

static void* waitInLock(void* unused) {
    (void)unused;
    ZeltoSwitch_LockSession(session, VI_NULL);
    return NULL;
}

/* The main thread holds the session while another thread waits for it and is cancelled. */
static void cancelAWaiter(void* (*wait)(void*)) {
    pthread_t waiter;
    void* result = NULL;
    int failures = 0;
    openSession();
    ZeltoSwitch_LockSession(session, VI_NULL);
    pthread_create(&waiter, NULL, wait, NULL);
    pause_ms(50);
    pthread_cancel(waiter);
    pthread_join(waiter, &result);
    if (result != PTHREAD_CANCELED) failures += (say("the waiter was not cancelled\n"), 1);
    if (ZeltoSwitch_UnlockSession(session, VI_NULL) != VI_SUCCESS) failures += (say("unlock failed\n"), 1);
    /* Handed to the cancelled thread, the session would never come free again: the alarm ends it. */
    if (ZeltoSwitch_Connect(session, "COM", "CH1") != VI_SUCCESS) failures += (say("connect failed\n"), 1);
    if (ZeltoSwitch_close(session) != VI_SUCCESS) failures += (say("close failed\n"), 1);
    exit(failures == 0 ? 0 : kCaseFailed);
}

static void cancelInLock(void) {
    cancelAWaiter(waitInLock);
}

static void cancelInCall(void) {
    cancelAWaiter(waitInConnect);
}

static const struct {
    const char* name;
    void (*run)(void);
    int status;
} kCases[] = {
    {"the main thread exits holding the session", mainHoldsAndExits, 0},
    {"a worker exits holding the session", workerHoldsAndExits, 1},
    {"a thread waiting in ZeltoSwitch_LockSession is cancelled", cancelInLock, 0},
    {"a thread waiting in a call is cancelled", cancelInCall, 0},
};

/* Every case several times: a hand-over at exit shows in most runs, not in all. */
enum { kRuns = 5 };

int main(void) {
    int failed = 0;
    for (size_t c = 0; c < sizeof kCases / sizeof kCases[0]; ++c) {
        for (int run = 0; run < kRuns; ++run) {
            int status = 0;
            pid_t child = fork();
            if (child == 0) {
                alarm(20); /* a case that hangs ends by the signal */
                kCases[c].run();
            }
            waitpid(child, &status, 0);
            if (WIFEXITED(status) && WEXITSTATUS(status) == kCases[c].status) continue;
            ++failed;
            if (WIFSIGNALED(status))
                fprintf(stderr, "%s: ended by signal %d\n", kCases[c].name, WTERMSIG(status));
            else
                fprintf(stderr, "%s: exit status %d, not %d\n", kCases[c].name, WEXITSTATUS(status),
                        kCases[c].status);
        }
    }
    printf("%d of %d runs ended as they should\n", (int)(sizeof kCases / sizeof kCases[0]) * kRuns - failed,
           (int)(sizeof kCases / sizeof kCases[0]) * kRuns);
    return failed == 0 ? 0 : 1;
}
