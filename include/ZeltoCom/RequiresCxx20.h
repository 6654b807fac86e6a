#pragma once
// Included first by every C++ header of include/: they use C++20 (the comparison operators of
// Guid.h among others), and without it a compiler would stop somewhere inside them on an error
// that does not name the cause. (ZeltoSwitch.h, the C header, needs neither.)
#if defined(__cplusplus) && __cplusplus < 202002L
#error "The ZeltoSwitch C++ headers need C++20: compile with -std=c++20 or later."
#endif
