#pragma once
// The loads of server libraries under way in the process: an activation's dlopen of the library
// that serves a class, with the library's initialisers. A child forked while another thread was
// inside one would find that library mapped with its initialisers never finished there (the thread
// that ran them did not come with the fork), and its own activation of the class would run the
// half-made library's code. So a fork waits for the loads under way before it takes the tables'
// mutexes, and no load begins until the fork is done: a child finds every library loaded whole or
// not at all.
//
// The loading thread's own fork (a server's initialiser may fork) does not wait: its load goes on
// in its child, where its thread goes on. A load may also wait for the forking thread, which no
// bookkeeping of ours sees: an initialiser that joins a thread that forks. So the wait has a bound:
// a fork that reaches it goes on, and its child refuses every library whose load another thread
// still had under way, the loads inside it included, rather than run its code.
#include <cstdint>
#include <string>

namespace libraryloads {

// One load of `path` by this thread, from before its open until its handle is recorded, a load
// that a thread makes inside another one (an initialiser that activates a class of another
// library) as well.
class UnderWay {
public:
    explicit UnderWay(const std::string& path);
    ~UnderWay();
    UnderWay(const UnderWay&) = delete;
    UnderWay& operator=(const UnderWay&) = delete;

private:
    std::uint64_t id_ = 0;
};

// Whether this process is a child forked, once the wait's bound was reached, while another thread of
// its parent was loading `path`: the library is only half made here.
bool halfMade(const std::string& path);

// The fork handlers' part (platform/ForkGuard.cpp): the wait before the fork, and its end in the
// parent and in the child. Between them no load begins.
void waitBeforeFork();
void afterForkInParent();
void afterForkInChild();

} // namespace libraryloads
