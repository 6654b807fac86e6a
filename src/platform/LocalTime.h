#pragma once
// The local time of a moment, for the time stamps of the call log and the trace. The C library
// converts under its own time-zone lock, which a fork leaves held for good in the child when
// another thread was converting at that moment; so the driver converts only under a mutex of its
// own that the fork handlers take (platform/ForkGuard.h): no thread of the driver is inside the
// C library's conversion at a fork.
#include <ctime>

std::tm localTimeOf(std::time_t when);
