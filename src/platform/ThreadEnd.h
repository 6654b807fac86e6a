#pragma once
// What a thread keeps for the driver is given back when the thread ends by one destructor of
// thread-specific data (a pthread key of the driver's own), never by a C++ thread_local destructor.
// The C library destroys a thread's thread_local objects first and runs the key destructors after
// them, and exit() destroys the exiting thread's thread_local objects before the program's exit
// handlers run; a program's own key destructors and exit handlers may still call the driver then.
// So every per-thread object the driver reaches lives in a trivially destructible thread_local slot
// (a pointer, a counter), and what it owns is given back by its part's end step here.
//
// The driver's key takes a slot above the ones the process's other keys take, so its destructor
// runs last in each round of key destructors: the program's destructors of the round find
// everything as the thread left it, whichever of them the C library reaches first, and a part that
// one of them uses again, in any round, is given back at the end of that round. Only a key made
// while every slot below the driver's was taken comes after it: what its destructor makes in the C
// library's last round (PTHREAD_DESTRUCTOR_ITERATIONS) is not given back. A thread that ends the
// process gives nothing back: its parts stay, reachable from its slots, until the process is gone.
namespace threadend {

// The parts, in the order their end steps run.
enum Part : unsigned {
    SessionHolds,   // the session locks the thread holds
    SessionRecords, // VI_NULL's error record and the session the thread found last
    ErrorInfo,      // the thread's COM error object
    PartCount
};

using EndStep = void (*)();

// Sets the end step of a part; made while the library loads.
void onEnd(Part part, EndStep step);

// The part's end step runs when the calling thread ends. Cheap once watched: a thread-local test.
void watch(Part part);

// Runs the calling thread's end steps now: the thread that unloads the library, for which no key
// destructor will run the library's code any more.
void endThisThread();

// From now on no end step runs: at the process's exit or the library's unload, so that no thread
// ending later calls into code or tables that are going.
void close();

// Called before a part's end step is given a program's own object to release (a program's COM
// error object): its code may take any time as the thread ends, or wait for the thread that unloads
// the library, and an unload cannot wait for it to return. So the library stays loaded for the
// rest of the process from then on (platform/StayLoaded.h): no unload comes while such a step runs.
void willRunProgramCode();

// Once closed, at the library's unload: waits for the end steps that other threads are running, so
// that none of them is inside the library's code or tables as they go. No end step runs afterwards.
// The driver's own steps are short, and no other thread holds what they wait for long, the
// unloading thread included: the wait for them has no bound.
// Where a step may run a program's code, the finaliser runs only at the process's exit (or at an
// unload where the library could not be kept): that wait ends after a second, as such a step may be
// waiting for the exiting thread.
void waitForEndSteps();

} // namespace threadend
