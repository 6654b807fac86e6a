#pragma once
// COM's per-thread initialisation is public (include/ZeltoCom/Apartment.h); the apartment query
// for diagnostics and tests is here.
#include "ZeltoCom/Apartment.h"

enum class ComApartment { None, SingleThreaded, MultiThreaded };
// The calling thread's apartment kind, for diagnostics and tests.
ComApartment comApartmentOfThread();
