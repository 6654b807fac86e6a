/* The life of a program around its sessions, seen from C: a program ends with its own exit status
 * however its threads hold or wait for a session, and no thread but the exiting one is let into
 * the driver while the process exits; a thread cancelled while it waits for a session is cancelled, and the
 * holder, the other threads and the close go on. Each case runs in a child process of its own. */
#define _POSIX_C_SOURCE 200809L
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "ZeltoSwitch.h"
#include "test_time.h"

static const char* const kMux = "Simulate=true, DriverSetup=slots=(1=mux)";

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
enum { kSanitized = 1 };
#else
enum { kSanitized = 0 };
#endif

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

static double scaled(double seconds) {
    return seconds * timeScale();
}

/* How long a case's wait may take before it counts as hung (a lock left held keeps it waiting for
 * good), and how long a forked child may take from its fork, or from the end of the forks, to end. */
static const double kHangSeconds = 20.0, kChildSeconds = 10.0;

/* A case that hangs ends by the alarm's signal: armed anew where each of the case's waits begins,
 * for that wait alone, so that a slow step before it leaves the wait its whole time. */
static void watchFor(double seconds) {
    alarm((unsigned)scaled(seconds) + 1);
}

/* Registered before the session, so it runs after the driver's own exit handlers: the exit takes
 * long enough for a waiter let in at its start to run. */
static void slowExit(void) {
    pause_ms(200);
}

/* Set by a handler registered before the session, which therefore runs after the driver's own. */
static int driverExitHandlerRan = 0;

static void markExit(void) {
    __atomic_store_n(&driverExitHandlerRan, 1, __ATOMIC_SEQ_CST);
    pause_ms(20); /* time for a waiter let in now to run */
}

static void openSessionExitingWith(void (*handler)(void)) {
    if (handler != NULL) atexit(handler);
    if (ZeltoSwitch_InitWithOptions("SIM", VI_FALSE, VI_FALSE, kMux, &session) != VI_SUCCESS) {
        say("the session did not open\n");
        _exit(kCaseFailed);
    }
}

static void openSession(void) {
    openSessionExitingWith(slowExit);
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

/* No thread but the exiting one takes the session after the driver's exit handler. Seen from
 * outside, a take is certainly after that handler only when its call began after it: a thread that
 * took the session just before may look at the mark after it was set, were it held up in between.
 * So each of these threads takes and gives back the session again and again, looking at the mark
 * before each call; it counts as started once its first call has looked the session up, so that its
 * calls during the exit reach no static that the exit has destroyed. */
static int lockersStarted = 0;

static void* lockUnlessExiting(void* unused) {
    (void)unused;
    for (int call = 0;; ++call) {
        const int exitBegan = __atomic_load_n(&driverExitHandlerRan, __ATOMIC_SEQ_CST);
        if (call == 1) __atomic_add_fetch(&lockersStarted, 1, __ATOMIC_SEQ_CST);
        if (ZeltoSwitch_LockSession(session, VI_NULL) != VI_SUCCESS) return NULL;
        if (exitBegan) {
            say("a thread took the session after the driver's exit handler\n");
            _exit(kWokenDuringExit);
        }
        ZeltoSwitch_UnlockSession(session, VI_NULL);
    }
}

static void startLockers(int count) {
    openSessionExitingWith(markExit);
    for (int i = 0; i < count; ++i) {
        pthread_t thread;
        pthread_create(&thread, NULL, lockUnlessExiting, NULL);
        pthread_detach(thread);
    }
    while (__atomic_load_n(&lockersStarted, __ATOMIC_SEQ_CST) < count)
        pause_ms(1);
}

/* The session is given back, with sleepers queued, just before exit(): the give-back wakes the first
 * sleeper to try, or hands it the session, and that sleeper may run while the process exits. */
static void mainGivesBackAndExits(void) {
    startLockers(4);
    ZeltoSwitch_LockSession(session, VI_NULL);
    pause_ms(20); /* the waiters spin a few rounds, then sleep */
    ZeltoSwitch_UnlockSession(session, VI_NULL);
    exit(0);
}

/* A thread alone on the session finds it free on every call, through the exit too. */
static void mainExitsBesideALocker(void) {
    startLockers(1);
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

/* The descriptors the process has open. */
static int openDescriptors(void) {
    int count = 0;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) return -1;
    for (struct dirent* entry; (entry = readdir(folder)) != NULL;)
        if (entry->d_name[0] != '.') ++count;
    closedir(folder);
    return count - 1; /* the folder's own */
}

/* The process's resident memory, in KiB. */
static long residentKiB(void) {
    long pages = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (!statm) return -1;
    if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
    fclose(statm);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

static void logPath(char* path, size_t size) {
    snprintf(path, size, "/tmp/zelto-life-%d.log", (int)getpid());
}

/* A cancelled worker's cleanup: the session the driver gave it is its own to close. It is read
 * after the C library's unwinding jumped here, hence volatile. */
static void closeOwnSession(void* own) {
    volatile ViSession* const vi = own;
    if (*vi != VI_NULL) ZeltoSwitch_close(*vi);
}

/* A worker's own sessions, opened, used with a call log and closed, again and again. A session is
 * the worker's once InitWithOptions has returned it, and no longer once close has returned. */
static void* openAndClose(void* unused) {
    volatile ViSession own = VI_NULL;
    char log[64];
    (void)unused;
    logPath(log, sizeof log);
    pthread_cleanup_push(closeOwnSession, (void*)&own);
    for (;;) {
        ViSession opened = VI_NULL;
        if (ZeltoSwitch_InitWithOptions("SIM", VI_FALSE, VI_FALSE, kMux, &opened) != VI_SUCCESS) continue;
        own = opened;
        ZeltoSwitch_OpenLogFile(own, log, "a");
        ZeltoSwitch_Connect(own, "COM", "CH1");
        ZeltoSwitch_reset(own);
        if (ZeltoSwitch_close(own) == VI_SUCCESS) own = VI_NULL;
    }
    pthread_cleanup_pop(0);
    return NULL;
}

/* What the process holds besides what the driver set up once: a session opened, logged to and
 * closed before. */
static void warmUp(int* descriptors, long* residentKiBBefore) {
    char log[64];
    ViSession vi = VI_NULL;
    logPath(log, sizeof log);
    if (ZeltoSwitch_InitWithOptions("SIM", VI_FALSE, VI_FALSE, kMux, &vi) == VI_SUCCESS) {
        ZeltoSwitch_OpenLogFile(vi, log, "a");
        ZeltoSwitch_Connect(vi, "COM", "CH1");
        ZeltoSwitch_close(vi);
    }
    *descriptors = openDescriptors();
    *residentKiBBefore = residentKiB();
}

/* Threads that open and close sessions are cancelled at random moments and started again; the
 * process goes on, every session a worker was given is closed (its descriptors and memory come
 * back: a lost one holds several descriptors and a few hundred KiB), and a session opened
 * afterwards works. */
static void cancelOpenersAtRandom(void) {
    enum { kWorkers = 3, kRounds = kSanitized ? 60 : 200, kDescriptorSlack = 3 };
    /* Far above what thread stacks and the allocator's arenas vary by, far below what the lost
     * sessions of these rounds would hold. A sanitizer's shadow and quarantine grow with every
     * allocation: there only the descriptors tell. */
    const long kMemorySlackKiB = 8 * 1024;
    pthread_t workers[kWorkers];
    char log[64];
    char line[160];
    int failures = 0;
    int descriptors = 0;
    long resident = 0;
    srand((unsigned)getpid());
    warmUp(&descriptors, &resident);
    for (int i = 0; i < kWorkers; ++i)
        pthread_create(&workers[i], NULL, openAndClose, NULL);
    for (int round = 0; round < kRounds; ++round) {
        const int i = rand() % kWorkers;
        void* result = NULL;
        watchFor(kHangSeconds); /* each round's wait its own time, however slow the machine */
        pause_ms(rand() % 4);
        pthread_cancel(workers[i]);
        pthread_join(workers[i], &result); /* a worker that is never cancelled hangs: the alarm ends it */
        if (result != PTHREAD_CANCELED) failures += (say("a worker was not cancelled\n"), 1);
        pthread_create(&workers[i], NULL, openAndClose, NULL);
    }
    for (int i = 0; i < kWorkers; ++i) {
        pthread_cancel(workers[i]);
        pthread_join(workers[i], NULL);
    }
    if (openDescriptors() > descriptors + kDescriptorSlack) {
        snprintf(line, sizeof line, "descriptors grew from %d to %d: sessions were lost\n", descriptors,
                 openDescriptors());
        failures += (say(line), 1);
    }
    if (!kSanitized && residentKiB() > resident + kMemorySlackKiB) {
        snprintf(line, sizeof line, "resident memory grew from %ld KiB to %ld KiB: sessions were lost\n",
                 resident, residentKiB());
        failures += (say(line), 1);
    }
    logPath(log, sizeof log);
    unlink(log);
    openSession();
    if (ZeltoSwitch_Connect(session, "COM", "CH1") != VI_SUCCESS) failures += (say("connect failed\n"), 1);
    if (ZeltoSwitch_close(session) != VI_SUCCESS) failures += (say("close failed\n"), 1);
    exit(failures == 0 ? 0 : kCaseFailed);
}

static void* takeAndGiveBack(void* unused) {
    (void)unused;
    while (ZeltoSwitch_LockSession(session, VI_NULL) == VI_SUCCESS)
        ZeltoSwitch_UnlockSession(session, VI_NULL);
    return NULL;
}

/* Opens and closes sessions of its own back to back, so that the driver's tables of sessions and
 * of registered objects are in use at any moment. */
static int openersStop = 0;

/* Opens a session, reads one attribute and closes it; 1 when all three succeed. */
static int openUseAndClose(void) {
    ViSession own = VI_NULL;
    ViBoolean cache = VI_FALSE;
    if (ZeltoSwitch_InitWithOptions("SIM", VI_FALSE, VI_FALSE, kMux, &own) != VI_SUCCESS) return 0;
    const int used = ZeltoSwitch_GetAttributeViBoolean(own, "", IVI_ATTR_CACHE, &cache) == VI_SUCCESS;
    return ZeltoSwitch_close(own) == VI_SUCCESS && used;
}

static void* openAndCloseBackToBack(void* unused) {
    (void)unused;
    while (!__atomic_load_n(&openersStop, __ATOMIC_SEQ_CST)) {
        ViSession own = VI_NULL;
        if (ZeltoSwitch_InitWithOptions("SIM", VI_FALSE, VI_FALSE, kMux, &own) == VI_SUCCESS)
            ZeltoSwitch_close(own);
    }
    return NULL;
}


/* The COM entry points the library exports, as a C program reaches them: a class id by address,
 * the class object as an IUnknown pointer whose third slot is Release. */
typedef struct {
    unsigned int d1;
    unsigned short d2, d3;
    unsigned char d4[8];
} ComGuid;
typedef long (*ComRelease)(void*);
extern long DllGetClassObject(const ComGuid* clsid, const ComGuid* iid, void** object);
extern long DllRegisterServer(void);

static const ComGuid kDriverClass = {
    0x5A1E7000, 0x0D5C, 0x4F11, {0x9A, 0x30, 0x6E, 0x72, 0xF0, 0x00, 0x00, 0x01}};
static const ComGuid kClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

/* The driver's class factory through the exported DllGetClassObject, given back at once. */
static int getClassObject(void) {
    void* factory = NULL;
    if (DllGetClassObject(&kDriverClass, &kClassFactory, &factory) != 0 || factory == NULL) return 0;
    ((ComRelease)(*(void***)factory)[2])(factory);
    return 1;
}

/* A call that fails, and the error it left read back: a relay of no channel of the card. */
static int failAndReadTheError(ViSession vi) {
    ViStatus code = 0;
    char text[256] = "";
    if (ZeltoSwitch_Connect(vi, "COM", "NO_SUCH_CHANNEL") >= VI_SUCCESS) return 0;
    return ZeltoSwitch_GetError(vi, &code, (ViInt32)sizeof text, text) == VI_SUCCESS && code < 0 &&
           text[0] != '\0';
}

/* Each kind of call a thread of the parent may be inside at a fork. Every simulated open reads the
 * registry and makes the driver object by class id (a COM activation). */
enum Kind { kOpenClose, kLogLines, kClassObject, kFailures, kRegistryWrites, kKinds };

static void* callOneKind(void* kindPointer) {
    const enum Kind kind = (enum Kind)(size_t)kindPointer;
    char log[64];
    snprintf(log, sizeof log, "/tmp/zelto-life-%d-%d.log", (int)getpid(), (int)kind);
    ViSession own = VI_NULL;
    if (kind != kOpenClose &&
        ZeltoSwitch_InitWithOptions("SIM", VI_FALSE, VI_FALSE, kMux, &own) != VI_SUCCESS)
        return NULL;
    if (kind == kLogLines) ZeltoSwitch_OpenLogFile(own, log, "w");
    for (int round = 0; !__atomic_load_n(&openersStop, __ATOMIC_SEQ_CST); ++round) {
        ViBoolean cache = VI_FALSE;
        switch (kind) {
        case kOpenClose:
            openUseAndClose();
            break;
        case kLogLines:
            /* Each call writes a time-stamped line; the file is started again now and then. */
            ZeltoSwitch_GetAttributeViBoolean(own, "", IVI_ATTR_CACHE, &cache);
            if (round % 2000 == 1999) {
                ZeltoSwitch_CloseLogFile(own);
                ZeltoSwitch_OpenLogFile(own, log, "w");
            }
            break;
        case kClassObject:
            getClassObject();
            break;
        case kFailures:
            failAndReadTheError(own);
            break;
        case kRegistryWrites:
            DllRegisterServer();
            break;
        case kKinds:
            break;
        }
    }
    if (own != VI_NULL) ZeltoSwitch_close(own);
    unlink(log);
    return NULL;
}

/* What a child does with the driver on its own: a session (registry read, activation), its own call
 * log, a failing call and its error, the class object through the exported entry point. */
static int useTheDriverOnItsOwn(void) {
    char log[64];
    ViSession vi = VI_NULL;
    ViBoolean cache = VI_FALSE;
    int ok = 1;
    snprintf(log, sizeof log, "/tmp/zelto-life-child-%d.log", (int)getpid());
    if (ZeltoSwitch_InitWithOptions("SIM", VI_FALSE, VI_FALSE, kMux, &vi) != VI_SUCCESS) return 0;
    ok = ok && ZeltoSwitch_OpenLogFile(vi, log, "w") == VI_SUCCESS;
    ok = ok && ZeltoSwitch_GetAttributeViBoolean(vi, "", IVI_ATTR_CACHE, &cache) == VI_SUCCESS;
    ok = ok && failAndReadTheError(vi);
    ok = ok && ZeltoSwitch_CloseLogFile(vi) == VI_SUCCESS;
    ok = ok && getClassObject();
    ok = ZeltoSwitch_close(vi) == VI_SUCCESS && ok;
    unlink(log);
    return ok;
}

/* How a fork case starts: with the parent's session open (and, for openers, a session opened, used
 * and closed once), or cold, with no call into the driver before the threads start, so that the
 * first children are forked while the threads make the process's first calls. */
enum Start { kWarm, kCold };

/* How many children a case of every kind of call forks: ZELTO_FORK_CHILDREN by hand (up to 1000). */
static int childrenToFork(int fallback) {
    const char* given = getenv("ZELTO_FORK_CHILDREN");
    const int count = given != NULL ? atoi(given) : 0;
    return count > 0 ? count : fallback;
}

/* The time a case may take beyond its own for the children asked for by hand. */
static unsigned extraSecondsByHand(void) {
    return (unsigned)childrenToFork(0) / 20;
}

/* Forks children while other threads take and give back the session and waits for them all: the
 * first children are forked as the threads take the session for the first time, the others while
 * they take and give it back, for as long as the fork window lasts. A mutex of the driver that one
 * of those threads held at the fork stays held in the child for good, as the thread is not there,
 * so every child ends only if its exit waits for none of them. A child that has not ended some
 * seconds after the forks hangs; it is killed, and the case fails. */
static void forkBeside(void* (*work)(void*), int count, void (*child)(void), enum Start start) {
    enum { kWorkers = kKinds, kMostChildren = 1000 };
    /* Forking slows down with the machine's load: the forks stop at the end of their window, and a
     * fork that hangs ends the case by the alarm. */
    const double kForkSeconds = 8.0 + extraSecondsByHand();
    const double forkUntil = secondsNow() + kForkSeconds;
    pid_t children[kMostChildren];
    pthread_t workers[kWorkers];
    int forked = 0, ended = 0, failures = 0;
    if (start == kWarm) {
        openSessionExitingWith(NULL); /* no handler of ours, so that a child's exit takes no time */
        if (work != takeAndGiveBack && !openUseAndClose()) _exit(kCaseFailed);
    }
    for (int i = 0; i < kWorkers; ++i) {
        pthread_create(&workers[i], NULL, work, (void*)(size_t)i); /* callOneKind's kind */
        if (work == takeAndGiveBack) pthread_detach(workers[i]);
    }
    if (count > kMostChildren) count = kMostChildren;
    watchFor(kForkSeconds + kHangSeconds);
    for (int i = 0; i < count; ++i) {
        children[i] = 0;
        if (i > 0 && secondsNow() >= forkUntil) continue;
        const pid_t parent = getpid();
        children[i] = fork();
        if (children[i] == 0) {
            /* A child left hanging ends with the case, even when the case's alarm ends the case. */
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(kCaseFailed);
            child();
        }
        if (children[i] > 0) ++forked;
        if (children[i] < 0) ++failures;
    }
    const double deadline = secondsNow() + scaled(kChildSeconds);
    watchFor(kChildSeconds + kHangSeconds);
    while (ended < forked && secondsNow() < deadline) {
        int status = 0;
        const pid_t done = waitpid(-1, &status, WNOHANG);
        if (done <= 0) {
            pause_ms(1);
            continue;
        }
        for (int i = 0; i < count; ++i)
            if (children[i] == done) children[i] = 0;
        ++ended;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
    for (int i = 0; i < count; ++i) {
        if (children[i] <= 0) continue;
        kill(children[i], SIGKILL);
        waitpid(children[i], NULL, 0);
    }
    /* The parent's own calls still answer (the case's alarm ends one that hangs), and the openers
     * end before the process does: the exit keeps out only threads that wait for a session. */
    if (work != takeAndGiveBack) {
        ViBoolean cache = VI_FALSE;
        ViSession another = VI_NULL;
        watchFor(kHangSeconds);
        if ((start == kWarm &&
             ZeltoSwitch_GetAttributeViBoolean(session, "", IVI_ATTR_CACHE, &cache) != VI_SUCCESS) ||
            ZeltoSwitch_InitWithOptions("SIM", VI_FALSE, VI_FALSE, kMux, &another) != VI_SUCCESS ||
            ZeltoSwitch_close(another) != VI_SUCCESS)
            failures += (say("the parent's calls failed after the forks\n"), 1);
        __atomic_store_n(&openersStop, 1, __ATOMIC_SEQ_CST);
        for (int i = 0; i < kWorkers; ++i)
            pthread_join(workers[i], NULL);
    }
    if (ended < forked || failures != 0) {
        fprintf(stderr, "%d of %d forked children hung, %d ended badly or were not forked\n", forked - ended,
                forked, failures);
        exit(kCaseFailed);
    }
    if (extraSecondsByHand() > 0) fprintf(stderr, "%d children forked, every one ended well\n", forked);
    exit(0);
}

static void forkBesideLockers(int count, void (*child)(void)) {
    forkBeside(takeAndGiveBack, count, child, kWarm);
}

static void onlyExit(void) {
    exit(0);
}

static void childrenForkedBesideLockersExit(void) {
    forkBesideLockers(200, onlyExit);
}

static ViSession childsOwn = VI_NULL;

static void* takeTheChildsOwnAndEnd(void* unused) {
    (void)unused;
    ZeltoSwitch_LockSession(childsOwn, VI_NULL);
    return NULL;
}

/* The child's own session works as in any process: a thread of its own that ends holding it gives
 * it back, and the session stays open through the exit. */
static void openOwnSessionAndExit(void) {
    pthread_t thread;
    if (ZeltoSwitch_InitWithOptions("SIM", VI_FALSE, VI_FALSE, kMux, &childsOwn) != VI_SUCCESS)
        _exit(kCaseFailed);
    pthread_create(&thread, NULL, takeTheChildsOwnAndEnd, NULL);
    pthread_join(thread, NULL);
    if (ZeltoSwitch_LockSession(childsOwn, VI_NULL) != VI_SUCCESS) _exit(kCaseFailed);
    exit(0);
}

static void childrenForkedBesideLockersUseTheirOwn(void) {
    forkBesideLockers(20, openOwnSessionAndExit);
}

/* A child's own session works as in any process, whatever the parent's threads were doing in the
 * driver's tables at the fork: it opens, answers and closes. */
static void openUseAndCloseOwnSession(void) {
    if (!openUseAndClose()) _exit(kCaseFailed);
    exit(0);
}

static void childrenForkedBesideOpenersUseTheirOwn(void) {
    forkBeside(openAndCloseBackToBack, 60, openUseAndCloseOwnSession, kWarm);
}

/* Nor does it matter that the parent's threads were making the driver's first calls in the process
 * at the fork: nothing of the driver is left to be set up on a first call once it is loaded. */
static void childrenForkedBesideFirstOpenersUseTheirOwn(void) {
    forkBeside(openAndCloseBackToBack, 60, openUseAndCloseOwnSession, kCold);
}

/* A child opens a session of its own and ends by exit() with it open, which runs the exit handlers
 * of the libraries the driver uses as well as its own. */
static void openOwnSessionAndExitWithIt(void) {
    ViSession own = VI_NULL;
    if (ZeltoSwitch_InitWithOptions("SIM", VI_FALSE, VI_FALSE, kMux, &own) != VI_SUCCESS) _exit(kCaseFailed);
    exit(0);
}

/* How many children the case of many short children forks: ZELTO_FORK_CHILDREN by hand (3,000 in
 * the slow run of the tests). */
static int manyChildren(void) {
    return childrenToFork(400);
}

/* Forks children one after another, a few at a time, while threads open and close simulated
 * sessions, for as many as the fork window lets in, and gives each some seconds from its fork to
 * end: a lock of a library that a thread of the parent held at a fork is held in that child for
 * good, and its open or its exit waits there. */
static void manyChildrenForkedBesideOpenersEachOpenOneAndExit(void) {
    enum { kOpeners = 4, kInFlight = 8 };
    const int count = manyChildren();
    /* The forks stop at the end of their window: a loaded machine forks fewer of them. */
    const double forkUntil = secondsNow() + 8.0 + extraSecondsByHand();
    int stopped = 0;
    pthread_t openers[kOpeners];
    pid_t children[kInFlight] = {0};
    double forkedAt[kInFlight] = {0};
    int forked = 0, hung = 0, failures = 0;
    for (int i = 0; i < kOpeners; ++i)
        pthread_create(&openers[i], NULL, openAndCloseBackToBack, NULL);
    watchFor(8.0 + extraSecondsByHand() + kChildSeconds + kHangSeconds);
    for (;;) {
        int running = 0;
        for (int slot = 0; slot < kInFlight; ++slot) {
            if (children[slot] > 0) {
                int status = 0;
                const pid_t done = waitpid(children[slot], &status, WNOHANG);
                if (done == children[slot]) {
                    children[slot] = 0;
                    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
                } else if (secondsNow() - forkedAt[slot] > scaled(kChildSeconds)) {
                    kill(children[slot], SIGKILL);
                    waitpid(children[slot], NULL, 0);
                    children[slot] = 0;
                    ++hung;
                } else {
                    ++running;
                    continue;
                }
            }
            if (forked > 0 && !stopped && secondsNow() >= forkUntil) stopped = 1;
            if (forked == count || stopped) continue;
            const pid_t parent = getpid();
            const pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent) _exit(kCaseFailed);
                openOwnSessionAndExitWithIt();
            }
            if (child < 0) {
                ++failures;
            } else {
                children[slot] = child;
                forkedAt[slot] = secondsNow();
                ++running;
            }
            ++forked;
        }
        if (running == 0 && (forked == count || stopped)) break;
        if (running == kInFlight) pause_ms(1);
    }
    watchFor(kHangSeconds);
    __atomic_store_n(&openersStop, 1, __ATOMIC_SEQ_CST);
    for (int i = 0; i < kOpeners; ++i)
        pthread_join(openers[i], NULL);
    if (extraSecondsByHand() > 0) fprintf(stderr, "%d children forked, every one ended well\n", forked);
    if (hung != 0 || failures != 0) {
        fprintf(stderr, "%d of %d forked children hung, %d ended badly or were not forked\n", hung, forked,
                failures);
        exit(kCaseFailed);
    }
    exit(0);
}

/* The parent's session is the parent's: the child's call on it is refused at once, as an unknown
 * handle's is, and the parent's calls on it go on after the forks (forkBeside asks it). */
static void refusedTheParentsSession(void) {
    ViBoolean cache = VI_FALSE;
    ViStatus code = VI_SUCCESS;
    char text[256] = "";
    if (ZeltoSwitch_GetAttributeViBoolean(session, "", IVI_ATTR_CACHE, &cache) !=
            ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE ||
        ZeltoSwitch_GetError(VI_NULL, &code, sizeof text, text) != VI_SUCCESS ||
        code != ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE || strcmp(text, "Invalid session handle.") != 0)
        _exit(kCaseFailed);
    exit(0);
}

static void childrenForkedBesideOpenersAreRefusedTheParentsSession(void) {
    forkBeside(openAndCloseBackToBack, 60, refusedTheParentsSession, kWarm);
}

/* A registry folder of the case's own, made before the case's first call; removed as the case ends
 * (not as a child ends). */
static pid_t registryFolderOwner = 0;
static char registryFolder[64];

static void removeRegistryFolder(void) {
    static const char* const files[] = {"registry.lock", "HKLM.json", "HKCU.json"};
    char path[128];
    if (getpid() != registryFolderOwner) return;
    for (size_t i = 0; i < sizeof files / sizeof files[0]; ++i) {
        snprintf(path, sizeof path, "%s/%s", registryFolder, files[i]);
        unlink(path);
    }
    rmdir(registryFolder);
}

static void useARegistryFolder(void) {
    registryFolderOwner = getpid();
    snprintf(registryFolder, sizeof registryFolder, "/tmp/zelto-life-registry-%d", (int)getpid());
    setenv("ZELTO_REGISTRY_DIR", registryFolder, 1);
    atexit(removeRegistryFolder);
}

static void useTheDriverOnItsOwnAndExit(void) {
    exit(useTheDriverOnItsOwn() ? 0 : kCaseFailed);
}

/* Whatever kind of call the parent's threads were inside at the fork (opens and closes with their
 * registry reads and activations, call-log lines, the exported DllGetClassObject, failing calls and
 * their errors, registry writes), a child uses the driver on its own: nothing it needs is left held. */
static void childrenForkedBesideEveryKindOfCallUseTheirOwn(void) {
    useARegistryFolder();
    forkBeside(callOneKind, childrenToFork(100), useTheDriverOnItsOwnAndExit, kWarm);
}

static void childrenForkedBesideTheFirstCallsOfEveryKindUseTheirOwn(void) {
    useARegistryFolder();
    forkBeside(callOneKind, childrenToFork(60), useTheDriverOnItsOwnAndExit, kCold);
}

/* The descriptor number of the registry folder's lock file the process holds, or -1. */
static int registryLockDescriptor(void) {
    int found = -1;
    char link[300], target[256];
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) return -1;
    for (struct dirent* entry; (entry = readdir(folder)) != NULL;) {
        if (entry->d_name[0] == '.') continue;
        snprintf(link, sizeof link, "/proc/self/fd/%s", entry->d_name);
        const ssize_t length = readlink(link, target, sizeof target - 1);
        if (length <= 0) continue;
        target[length] = '\0';
        if (strstr(target, "/registry.lock") != NULL) found = atoi(entry->d_name);
    }
    closedir(folder);
    return found;
}

/* A child that closes what it inherited and opens a file of its own, as daemons and spawn helpers
 * do, may be given the number of the parent's registry lock file: the driver's first registry call
 * in the child leaves that file open and the child's writes to it go on. */
static void closeInheritedAndKeepOwnFile(void) {
    char own[64];
    const int number = registryLockDescriptor();
    int fd = -1;
    int ok = number >= 3;
    snprintf(own, sizeof own, "/tmp/zelto-life-own-%d", (int)getpid());
    for (int d = 3; d < 1024; ++d)
        close(d);
    fd = open(own, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (ok && fd >= 0 && fd != number) {
        ok = dup2(fd, number) == number;
        close(fd);
        fd = number;
    }
    ok = ok && write(fd, "before\n", 7) == 7;
    ok = ok && openUseAndClose(); /* reads the registry, locking its folder */
    ok = ok && write(fd, "after\n", 6) == 6;
    close(fd);
    unlink(own);
    _exit(ok ? 0 : kCaseFailed);
}

static void childrenKeepTheirOwnDescriptors(void) {
    enum { kChildren = 3 };
    int failures = 0;
    useARegistryFolder();
    if (!openUseAndClose()) _exit(kCaseFailed); /* the registry's folder is locked through a file now */
    for (int i = 0; i < kChildren; ++i) {
        int status = 0;
        const pid_t child = fork();
        if (child == 0) closeInheritedAndKeepOwnFile();
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            failures += (say("a child lost its own file, or its registry call failed\n"), 1);
    }
    if (!openUseAndClose()) failures += (say("the parent's registry calls failed after the children\n"), 1);
    exit(failures == 0 ? 0 : kCaseFailed);
}

/* A program that keeps a session, or whatever it uses the driver for, per thread in a key of its own
 * gives it back in the key's destructor. The C library runs those after it destroyed the thread's
 * thread_local objects, and runs them again, in rounds, while a destructor sets a key anew: every
 * call there answers as on the living thread. */
static pthread_key_t programKey;

/* What a failure left in a record, as a caller reads it. */
struct Read {
    ViStatus code;
    char text[512];
};

static struct Read readRecord(ViSession vi) {
    struct Read r = {0, ""};
    if (ZeltoSwitch_GetError(vi, &r.code, sizeof r.text, r.text) != VI_SUCCESS) r.code = 1;
    return r;
}

/* A failure with a long text of the driver's own, recorded for VI_NULL. */
static ViStatus failAnOpen(void) {
    ViSession none = VI_NULL;
    return ZeltoSwitch_InitWithOptions("SIM", VI_FALSE, VI_FALSE, "Simulate=true, Nonsense=1", &none);
}

/* The thread sanitizer ends its record of a thread in the C library's last round of key
 * destructors, before the driver's destructor runs in it: under it the case's rounds stop one short
 * of that round. */
#if defined(__SANITIZE_THREAD__)
enum { kKeyRounds = 2 };
#else
enum { kKeyRounds = 3 };
#endif

static struct Read openFailure;        /* what failAnOpen leaves, read on the main thread */
static struct Read selfConnect;        /* what a connection of a channel to itself leaves in the session */
static ViSession deadHandle = VI_NULL; /* a session another thread closed */
static int keyRounds = 0;

static void expectRead(ViSession vi, const struct Read* expected, const char* what) {
    const struct Read got = readRecord(vi);
    if (got.code == expected->code && strcmp(got.text, expected->text) == 0) return;
    char line[1200];
    snprintf(line, sizeof line, "%s: read 0x%08X \"%s\", not 0x%08X \"%s\"\n", what, (unsigned)got.code,
             got.text, (unsigned)expected->code, expected->text);
    say(line);
    _exit(kCaseFailed);
}

/* What the thread left for its key's destructor: an error unread, its record read, or (in a later
 * round) an invalid-handle error the round before left unread, which may be given back by then. */
enum Left { kOpenFailureUnread = 1, kRecordRead, kLaterRound };

/* Each round of the key's destructor fails calls and reads what they left, then sets the key again
 * for one more round: what the thread's records held may be given back in between. */
static void failAndReadInKeyDestructor(void* left) {
    const struct Read invalid = {ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE, "Invalid session handle."};
    const struct Read none = {VI_SUCCESS, ""};
    if ((uintptr_t)left == kOpenFailureUnread)
        expectRead(VI_NULL, &openFailure, "the error the thread left unread");
    if ((uintptr_t)left == kRecordRead) expectRead(VI_NULL, &none, "the record the thread read");
    if ((uintptr_t)left == kLaterRound) {
        const struct Read got = readRecord(VI_NULL);
        if (got.code != VI_SUCCESS || got.text[0] != '\0')
            expectRead(VI_NULL, &invalid, "the error the round before left unread");
    }
    if (ZeltoSwitch_close(deadHandle) != invalid.code)
        (say("the close of a dead handle answered\n"), _exit(kCaseFailed));
    expectRead(VI_NULL, &invalid, "the close of a dead handle");
    if (failAnOpen() != openFailure.code) (say("the failing open answered otherwise\n"), _exit(kCaseFailed));
    expectRead(VI_NULL, &openFailure, "a failing open");
    if (ZeltoSwitch_Connect(session, "CH1", "CH1") != selfConnect.code)
        (say("the connect answered otherwise\n"), _exit(kCaseFailed));
    expectRead(session, &selfConnect, "a failing connect");
    ZeltoSwitch_close(deadHandle); /* left unread */
    if (++keyRounds < kKeyRounds) pthread_setspecific(programKey, (void*)(uintptr_t)kLaterRound);
}

static void* failThenEnd(void* readFirst) {
    failAnOpen();
    /* A read empties the record, whose text keeps its memory for the next one. */
    if (readFirst != NULL) readRecord(VI_NULL);
    pthread_setspecific(programKey, (void*)(uintptr_t)(readFirst != NULL ? kRecordRead : kOpenFailureUnread));
    return NULL;
}

static void failInKeyDestructors(int readFirst) {
    pthread_t worker;
    openSession();
    if (ZeltoSwitch_InitWithOptions("SIM", VI_FALSE, VI_FALSE, kMux, &deadHandle) != VI_SUCCESS ||
        ZeltoSwitch_close(deadHandle) != VI_SUCCESS)
        _exit(kCaseFailed);
    openFailure.code = failAnOpen();
    openFailure = readRecord(VI_NULL);
    selfConnect.code = ZeltoSwitch_Connect(session, "CH1", "CH1");
    selfConnect = readRecord(session);
    if (openFailure.code >= 0 || strlen(openFailure.text) < 32 || selfConnect.code >= 0) _exit(kCaseFailed);
    pthread_key_create(&programKey, failAndReadInKeyDestructor);
    pthread_create(&worker, NULL, failThenEnd, readFirst ? (void*)1 : NULL);
    pthread_join(worker, NULL);
    exit(keyRounds == kKeyRounds ? 0 : (say("the key's destructor did not run its rounds\n"), kCaseFailed));
}

static void failInKeyDestructorsAfterARead(void) {
    failInKeyDestructors(1);
}

static void failInKeyDestructorsWithAnErrorUnread(void) {
    failInKeyDestructors(0);
}

/* A thread's own session, given back by the key's destructor: the thread's look-up of the session it
 * used last is still there for the close. The destructor also takes the process's session and
 * leaves it held: the thread's holds are given back as it ends, these too. */
static void closeOwnInKeyDestructor(void* own) {
    ViSession vi = (ViSession)(uintptr_t)own;
    if (ZeltoSwitch_Connect(vi, "COM", "CH1") != VI_SUCCESS)
        (say("connect in the destructor failed\n"), _exit(kCaseFailed));
    if (ZeltoSwitch_close(vi) != VI_SUCCESS) (say("close in the destructor failed\n"), _exit(kCaseFailed));
    if (ZeltoSwitch_LockSession(session, VI_NULL) != VI_SUCCESS)
        (say("lock in the destructor failed\n"), _exit(kCaseFailed));
    ++keyRounds;
}

static void* useOwnThenEnd(void* unused) {
    ViSession own = VI_NULL;
    ViBoolean cache = VI_FALSE;
    (void)unused;
    if (ZeltoSwitch_InitWithOptions("SIM", VI_FALSE, VI_FALSE, kMux, &own) != VI_SUCCESS) _exit(kCaseFailed);
    ZeltoSwitch_GetAttributeViBoolean(own, "", IVI_ATTR_CACHE, &cache);
    ZeltoSwitch_LockSession(session, VI_NULL);
    ZeltoSwitch_UnlockSession(session, VI_NULL);
    pthread_setspecific(programKey, (void*)(uintptr_t)own);
    return NULL;
}

static void closeOwnSessionInKeyDestructor(void) {
    pthread_t worker;
    openSession();
    pthread_key_create(&programKey, closeOwnInKeyDestructor);
    pthread_create(&worker, NULL, useOwnThenEnd, NULL);
    pthread_join(worker, NULL);
    if (keyRounds != 1) _exit(kCaseFailed);
    /* Left held by the ended thread, the session would never come free: the alarm ends the case. */
    if (ZeltoSwitch_LockSession(session, VI_NULL) != VI_SUCCESS || ZeltoSwitch_close(session) != VI_SUCCESS)
        _exit(kCaseFailed);
    exit(0);
}

/* A thread that never called the driver, whose first calls come from a key's destructor in the C
 * library's third round: the thread takes the process's session and keeps it, and leaves an error
 * unread. As it ends, what the driver made for it goes, the hold too: the heap in use stays flat over
 * thousands of such threads, and the session is free after each of them. */
enum { kFirstCallRound = 3 };

static void callFirstInALateRound(void* round) {
    if ((uintptr_t)round < kFirstCallRound) {
        pthread_setspecific(programKey, (void*)((uintptr_t)round + 1));
        return;
    }
    if (ZeltoSwitch_LockSession(session, VI_NULL) != VI_SUCCESS)
        (say("lock in the destructor failed\n"), _exit(kCaseFailed));
    ViBoolean cache = VI_FALSE;
    if (ZeltoSwitch_GetAttributeViBoolean(session, "", IVI_ATTR_CACHE, &cache) != VI_SUCCESS)
        (say("a call in the destructor failed\n"), _exit(kCaseFailed));
    failAnOpen(); /* left unread */
    ++keyRounds;
}

static void* setTheKeyAndEnd(void* unused) {
    (void)unused;
    pthread_setspecific(programKey, (void*)1);
    return NULL;
}

static size_t heapInUse(void) {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

static void endThreadsWhoseFirstCallIsLate(int threads) {
    for (int i = 0; i < threads; ++i) {
        pthread_t worker;
        watchFor(kHangSeconds); /* each thread's wait its own time, however slow the machine */
        pthread_create(&worker, NULL, setTheKeyAndEnd, NULL);
        pthread_join(worker, NULL);
        /* Left held by the ended thread, the session would never come free: the alarm ends the case. */
        if (ZeltoSwitch_LockSession(session, VI_NULL) != VI_SUCCESS ||
            ZeltoSwitch_UnlockSession(session, VI_NULL) != VI_SUCCESS)
            (say("the session was not free after the thread\n"), _exit(kCaseFailed));
    }
}

static void firstCallsInALateRoundGiveBack(void) {
    /* Under the sanitizers a thread's calls are many times slower, and their heaps are not counted:
     * fewer threads show that the session comes free. */
    enum { kWarmUp = kSanitized ? 20 : 200, kThreads = kSanitized ? 300 : 3000 };
    openSession();
    pthread_key_create(&programKey, callFirstInALateRound);
    endThreadsWhoseFirstCallIsLate(kWarmUp);
    const size_t warm = heapInUse();
    endThreadsWhoseFirstCallIsLate(kThreads);
    const size_t now = heapInUse();
    if (keyRounds != kWarmUp + kThreads)
        (say("the destructor did not reach its round\n"), _exit(kCaseFailed));
    /* A block kept a thread would add at least 16 bytes each time; the sanitizers' allocators are
     * not counted (the address sanitizer's leak check sees what stays instead). */
    if (!kSanitized && now > warm + kThreads * 16 / 2) {
        char line[200];
        snprintf(line, sizeof line, "%zu bytes in use after the warm-up, %zu after %d threads\n", warm, now,
                 kThreads);
        say(line);
        _exit(kCaseFailed);
    }
    if (ZeltoSwitch_close(session) != VI_SUCCESS) _exit(kCaseFailed);
    exit(0);
}

/* A thread of the asynchronous cancellation type calls C functions back to back and is cancelled at
 * a random moment, as it enters one, inside one or as it leaves one: it ends as cancelled, and the
 * process goes on. Each function is called once before the type is set, so that no cancellation
 * comes while the loader binds it. */
static void callOnce(ViSession vi) {
    ViBoolean cache = VI_FALSE;
    ViStatus code = 0;
    ZeltoSwitch_GetAttributeViBoolean(vi, "", IVI_ATTR_CACHE, &cache);
    ZeltoSwitch_LockSession(vi, VI_NULL);
    ZeltoSwitch_UnlockSession(vi, VI_NULL);
    ZeltoSwitch_GetError(deadHandle, &code, 0, NULL);
    ZeltoSwitch_ClearError(VI_NULL);
}

static void* callAsynchronouslyCancellable(void* unused) {
    (void)unused;
    callOnce(session);
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, NULL);
    for (;;)
        callOnce(session);
    return NULL;
}

static void cancelAsynchronousCallersAtRandom(void) {
    enum { kRounds = kSanitized ? 150 : 400 };
    const double until = secondsNow() + 8.0;
    int failures = 0;
    openSession();
    deadHandle = 0x7FFF0000;
    srand((unsigned)getpid());
    for (int round = 0; round < kRounds && secondsNow() < until; ++round) {
        pthread_t caller;
        void* result = NULL;
        struct timespec t = {0, (rand() % 300) * 1000L};
        pthread_create(&caller, NULL, callAsynchronouslyCancellable, NULL);
        nanosleep(&t, NULL);
        pthread_cancel(caller);
        pthread_join(caller, &result);
        if (result != PTHREAD_CANCELED) failures += (say("a caller was not cancelled\n"), 1);
    }
    callOnce(session);
    if (ZeltoSwitch_close(session) != VI_SUCCESS) failures += (say("close failed\n"), 1);
    exit(failures == 0 ? 0 : kCaseFailed);
}

static void cancelInLock(void) {
    cancelAWaiter(waitInLock);
}

static void cancelInCall(void) {
    cancelAWaiter(waitInConnect);
}

/* The address sanitizer's allocator and its leak check at exit are not fork-safe: a child forked
 * while the parent's threads allocate may hang on the sanitizer's own lock, and its leak check counts
 * what the threads that did not come with the fork kept. The fork cases run in the other builds. */
#ifdef __SANITIZE_ADDRESS__
enum { kForkRuns = 0 };
#else
enum { kForkRuns = 1 };
#endif
/* Nor is the thread sanitizer's record of where memory was allocated: a child that opens a session
 * of its own, allocating as an open does, may find its lock held by a thread of the parent. The
 * cases whose children open sessions run in the build without a sanitizer. */
enum { kForkOpenRuns = kSanitized ? 0 : 2 };
/* A case of every kind of call forks enough children that a lock left held shows in one run. */
enum { kEveryKindRuns = kSanitized ? 0 : 1 };

static const struct {
    const char* name;
    void (*run)(void);
    int status;
    int runs; /* a race shows in most runs, not in all */
} kCases[] = {
    {"the main thread exits holding the session", mainHoldsAndExits, 0, 5},
    {"a worker exits holding the session", workerHoldsAndExits, 1, 5},
    {"the main thread gives the session back to sleepers and exits", mainGivesBackAndExits, 0, 60},
    {"the main thread exits while another thread takes the free session", mainExitsBesideALocker, 0, 5},
    {"a thread waiting in ZeltoSwitch_LockSession is cancelled", cancelInLock, 0, 5},
    {"a thread waiting in a call is cancelled", cancelInCall, 0, 5},
    {"threads opening and closing sessions are cancelled at random", cancelOpenersAtRandom, 0, 3},
    {"a key's destructor fails calls and reads their errors after a read", failInKeyDestructorsAfterARead, 0,
     3},
    {"a key's destructor fails calls and reads their errors with one left unread",
     failInKeyDestructorsWithAnErrorUnread, 0, 3},
    {"a key's destructor closes the thread's own session and takes another", closeOwnSessionInKeyDestructor,
     0, 3},
    {"threads whose first calls come in a third round of key destructors give back what they made",
     firstCallsInALateRoundGiveBack, 0, 1},
    {"threads of the asynchronous type are cancelled at random in C functions",
     cancelAsynchronousCallersAtRandom, 0, 3},
    {"children forked while threads take and give back the session exit", childrenForkedBesideLockersExit, 0,
     kForkRuns},
    {"children forked while threads take and give back the session open their own and exit",
     childrenForkedBesideLockersUseTheirOwn, 0, kForkRuns},
    {"children forked while threads open and close sessions open, use and close their own",
     childrenForkedBesideOpenersUseTheirOwn, 0, kForkOpenRuns},
    {"children forked while threads make the first opens of the process open, use and close their own",
     childrenForkedBesideFirstOpenersUseTheirOwn, 0, kForkOpenRuns},
    {"children forked while threads open and close sessions are refused the parent's",
     childrenForkedBesideOpenersAreRefusedTheParentsSession, 0, kForkOpenRuns},
    {"children forked while threads make every kind of call use the driver on their own",
     childrenForkedBesideEveryKindOfCallUseTheirOwn, 0, kEveryKindRuns},
    {"children forked while threads make the first calls of every kind use the driver on their own",
     childrenForkedBesideTheFirstCallsOfEveryKindUseTheirOwn, 0, kEveryKindRuns},
    {"many children forked while threads open sessions each open one and exit",
     manyChildrenForkedBesideOpenersEachOpenOneAndExit, 0, kForkOpenRuns ? 1 : 0},
    {"a child that closed its inherited descriptors keeps the file it opened",
     childrenKeepTheirOwnDescriptors, 0, 1},
};

/* An argument runs only the cases whose name holds it. */
int main(int argc, char** argv) {
    int failed = 0;
    int runs = 0;
    for (size_t c = 0; c < sizeof kCases / sizeof kCases[0]; ++c) {
        if (argc > 1 && strstr(kCases[c].name, argv[1]) == NULL) continue;
        for (int run = 0; run < kCases[c].runs; ++run, ++runs) {
            int status = 0;
            pid_t child = fork();
            if (child == 0) {
                watchFor(kHangSeconds + extraSecondsByHand()); /* until the case's own waits arm it */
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
    printf("%d of %d runs ended as they should\n", runs - failed, runs);
    return failed == 0 ? 0 : 1;
}
