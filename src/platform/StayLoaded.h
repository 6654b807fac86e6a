#pragma once
// Keeping the library mapped for the rest of the process, as a library built never to be unloaded
// is. The C library settles at the start of a dlclose which libraries it unmaps, before it runs
// their finalisers: a library that its finaliser marks to stay (dlopen with RTLD_NODELETE) is
// unmapped all the same (glibc 2.36). So a library that must not go under a thread is marked before
// any unload can begin.
namespace stayloaded {

// Marks the library to stay until the process ends. From then on a dlclose leaves it loaded and
// whole (none of its finalisers runs) and a dlopen finds the same copy. Takes the dynamic loader's
// lock. False only where the loader did not find the library by its own path.
bool keep();

} // namespace stayloaded
