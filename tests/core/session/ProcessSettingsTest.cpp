// A session lives inside someone else's program: building and closing one must leave every
// process-wide setting as the program made it.
#include <gtest/gtest.h>

#include <jansson.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "core/session/TestProduct.h"

namespace {

std::atomic<long> programAllocations{0};

void* programMalloc(std::size_t size) {
    ++programAllocations;
    return std::malloc(size);
}

void programFree(void* pointer) {
    if (pointer) --programAllocations;
    std::free(pointer);
}

// Runs in a process of its own, so that no earlier session of the test binary has already made
// whatever change the first session might make. Exit code 0 when every setting held.
int valueOutlivesTheFirstSession() {
    ::alarm(30); // freeing with the wrong allocator may hang instead of crashing
    json_set_alloc_funcs(programMalloc, programFree);
    json_t* early = json_pack("{s:[i,i], s:s}", "coils", 1, 2, "name", "made before any session");
    {
        TestProduct session;
        session.Initialize("127.0.0.1", false, false, "Simulate=true, DriverSetup=slots=(103)");
        json_t* during = json_string("made during the session");
        json_decref(during);
        session.Close();
    }
    json_decref(early);
    json_malloc_t mallocNow = nullptr;
    json_free_t freeNow = nullptr;
    json_get_alloc_funcs(&mallocNow, &freeNow);
    if (mallocNow != programMalloc || freeNow != programFree) return 2;
    return programAllocations == 0 ? 0 : 3;
}

TEST(ProcessSettingsTest, JsonValueMadeBeforeTheFirstSessionIsFreedAfterIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(valueOutlivesTheFirstSession()), ::testing::ExitedWithCode(0), "");
}

} // namespace
