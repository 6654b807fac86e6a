/* Time for the C test programs: a monotonic clock, and the factor ZELTO_TEST_TIME_SCALE (1 and up)
 * that stretches their bounds for a slow or busy machine (docs/testing.md). */
#ifndef ZELTO_TESTS_C_TEST_TIME_H
#define ZELTO_TESTS_C_TEST_TIME_H

#include <stdlib.h>
#include <time.h>

static inline double secondsNow(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static inline double timeScale(void) {
    const char* given = getenv("ZELTO_TEST_TIME_SCALE");
    const double scale = given != NULL ? atof(given) : 0.0;
    return scale >= 1.0 ? scale : 1.0;
}

#endif
