#pragma once
// The library's unload (dlclose) as against the process's exit. At an exit the driver's process-wide
// tables stay: other threads that end, and the static destructors and exit handlers of the program
// and of other libraries, may still reach the driver while the exit runs. An unload gives them back,
// since the code that would reach them goes with it.
//
// The C library runs a library's static destructors at an exit among the process's exit handlers,
// before the libraries' finalisers, and at an unload from within its finaliser, after the
// finalisers that the library declares itself and before those it declares with a priority: the
// driver's own finaliser therefore runs before its static destructors only at an unload, and marks
// it there, and its finaliser with a priority deletes the tables after every static destructor.
namespace unload {

// True from the unload's start on.
bool underway();

// True while the end of an unload deletes the tables: what they still list is dropped as it is, since
// releasing it would run other code inside the unload.
bool tablesGoing();

// Has a table made at load deleted at the end of an unload, after every static destructor of the
// library (one may still use it), and left as it is at the process's exit.
void deleteAtEnd(void* table, void (*deleter)(void*));

template <class T>
bool deleteAtEnd(T* table) {
    deleteAtEnd(table, [](void* made) { delete static_cast<T*>(made); });
    return true;
}

} // namespace unload
