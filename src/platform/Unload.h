#pragma once
// The library's unload (dlclose) as against the process's exit. At an exit the driver's process-wide
// tables stay: other threads that end, and the static destructors and exit handlers of the program
// and of other libraries, may still reach the driver while the exit runs. An unload gives them back,
// since the code that would reach them goes with it.
//
// The C library runs the static destructors of a library loaded later than the program at an exit
// among the process's exit handlers, before the libraries' finalisers, and at an unload from within
// its finaliser, after the finalisers that the library declares itself and before those it declares
// with a priority: the driver's own finaliser runs before its static destructors at an unload, and
// marks it there, and its finaliser with a priority deletes the tables after every static destructor.
// A library loaded with the program has them run at the exit in the unload's order: there the same
// end steps run, and only tables that list nothing go (see deleteAtEnd).
namespace unload {

// True from the unload's start on.
bool underway();

// Has a table made at load deleted at the end of an unload, after every static destructor of the
// library (one may still use it), once the table lists nothing (`listsNothing()`). A table that still
// lists something (a session left open, an object still registered) stays whole, with what it lists
// left as it is: releasing it would run other code inside the unload. That rule also keeps the
// tables through an exit where the end steps run as at an unload: a library loaded with the program
// has its finalisers and static destructors run at the exit in the order of an unload, so only what
// the process had given back goes there.
void deleteAtEnd(void* table, void (*deleter)(void*));

template <class T> bool deleteAtEnd(T* table) {
    deleteAtEnd(table, [](void* made) {
        T* const typed = static_cast<T*>(made);
        if (typed->listsNothing()) delete typed;
    });
    return true;
}

} // namespace unload
