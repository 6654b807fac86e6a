#pragma once
// Memory running out on cue: the ivic test program replaces the global operator new, so that a
// test can make one chosen allocation of its own thread fail as an exhausted host program would,
// or count what its thread allocates.
#include <cstddef>

namespace ivic::test {

// False where the replacement is left out (under the address sanitizer, which has its own).
bool allocationFailuresAvailable();
// The thread's `nth` allocation from now (1 is the next one) fails; 0 disarms.
void failAllocation(unsigned nth);
// True once the armed allocation has failed.
bool allocationFailed();
// The bytes the thread has asked of operator new so far; 0 where the replacement is left out.
std::size_t allocatedBytes();

} // namespace ivic::test
