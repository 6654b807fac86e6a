#pragma once
// Marks the COM runtime functions that libZeltoSwitch.so exports for its COM clients. The library
// exports only what its public headers declare so (and the ZeltoSwitch_* functions and the COM
// server entry points): src/library/exports.map lists the same names, and a test checks that the
// library's dynamic symbols are these and no more.
#include "ZeltoCom/RequiresCxx20.h"

#if defined(__GNUC__)
#define ZELTOCOM_API __attribute__((visibility("default")))
#else
#define ZELTOCOM_API
#endif
