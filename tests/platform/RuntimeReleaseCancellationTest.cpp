// The COM runtime's functions that give something back run in destructors, where an unwinding that
// starts ends the process. With a cancellation pending, each of them still runs to its end, and the
// cancellation acts at the thread's next point.
#include "platform/Activation.h"
#include "platform/Apartment.h"
#include "platform/SafeArray.h"
#include "platform/Variant.h"
#include "platform/support/TestInterfaces.h"
#include "support/FreshProcess.h"
#include "support/OwnCancellationPoint.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace {

struct Release {
    const char* name;
    void* (*make)();        // what the release gives back, made before the cancellation is sent
    void (*release)(void*); // run in a destructor
};

const Release kReleases[] = {
    {"SysFreeString", [] { return static_cast<void*>(SysAllocString(u"text")); },
     [](void* made) { SysFreeString(static_cast<BSTR>(made)); }},
    {"CoTaskMemFree", [] { return CoTaskMemAlloc(16); }, [](void* made) { CoTaskMemFree(made); }},
    {"VariantClear",
     [] {
         auto* v = new VARIANT;
         VariantInit(v);
         v->vt = VT_BSTR;
         v->bstrVal = SysAllocString(u"text");
         return static_cast<void*>(v);
     },
     [](void* made) {
         auto* v = static_cast<VARIANT*>(made);
         VariantClear(v);
         delete v;
     }},
    {"SafeArrayDestroy", [] { return static_cast<void*>(SafeArrayCreateVector(VT_BSTR, 0, 2)); },
     [](void* made) { SafeArrayDestroy(static_cast<SAFEARRAY*>(made)); }},
    {"CoUninitialize",
     [] {
         CoInitializeEx(nullptr, COINIT_MULTITHREADED);
         return static_cast<void*>(nullptr);
     },
     [](void*) { CoUninitialize(); }},
    {"CoRevokeClassObject",
     [] {
         IUnknown* object = nullptr;
         CComObject<TestValueObject<5>>::CreateInstance(IID_IUnknown, reinterpret_cast<void**>(&object));
         DWORD cookie = 0;
         CoRegisterClassObject(CLSID_TestPluginObject, object, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                               &cookie);
         object->Release();
         return reinterpret_cast<void*>(static_cast<std::uintptr_t>(cookie));
     },
     [](void* cookie) { CoRevokeClassObject(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(cookie))); }},
};

struct ReleaseRun {
    const Release* release = nullptr;
    std::atomic<bool> ready{false};
    std::atomic<bool> cancelSent{false};
    bool released = false;
};

// Gives back in its destructor, as a client's own wrapper does.
struct Owner {
    const Release& release;
    void* made;
    ~Owner() { release.release(made); }
};

void* releaseInADestructor(void* arg) {
    ReleaseRun& run = *static_cast<ReleaseRun*>(arg);
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    {
        const Owner owner{*run.release, run.release->make()};
        run.ready = true;
        while (!run.cancelSent.load())
            std::this_thread::yield();
        pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr); // deferred: pending from here on
    }
    run.released = true;
    testsupport::ownCancellationPoint();
    return nullptr;
}

// An abort ends the whole process, so the rows run in a process of their own.
TEST(RuntimeReleaseCancellationChild, RunsToItsEndWithACancellationPending) {
    ZELTO_ONLY_IN_FRESH_PROCESS();
    for (const Release& release : kReleases) {
        SCOPED_TRACE(release.name);
        ReleaseRun run;
        run.release = &release;
        pthread_t thread{};
        ASSERT_EQ(pthread_create(&thread, nullptr, releaseInADestructor, &run), 0);
        while (!run.ready.load())
            std::this_thread::yield();
        pthread_cancel(thread);
        run.cancelSent = true;
        void* exit = nullptr;
        ASSERT_EQ(pthread_join(thread, &exit), 0);
        EXPECT_EQ(exit, PTHREAD_CANCELED);
        EXPECT_TRUE(run.released);
    }
}

TEST(RuntimeReleaseCancellation, RunsToItsEndWithACancellationPending) {
    const testsupport::FreshOutcome child =
        testsupport::runInFreshProcess("RuntimeReleaseCancellationChild.*");
    ASSERT_FALSE(child.hung);
    EXPECT_TRUE(child.passed()) << "status " << child.status;
}

} // namespace
