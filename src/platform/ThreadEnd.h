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

// Once closed, at the library's unload: waits, at most a second, for the end steps that other
// threads are running (a program's object they release may take its time), so that none of them
// is inside the library's code as it goes. No end step runs afterwards.
void waitForEndSteps();

} // namespace threadend
