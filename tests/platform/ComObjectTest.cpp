/*
 * A small class with two interfaces counts its constructions, final releases and destructions, and
 * the tests drive it through CComObject and a class factory. They check that one object keeps one
 * identity across its interfaces, that the last Release destroys it once, and that failed creation
 * leaves nothing behind. The counters and the construct result are static, so the fixture resets
 * them before each test. Module locks are compared with the count taken at that moment.
 */
#include "platform/ComObject.h"
#include "platform/support/TestInterfaces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
struct Counters {
    int constructed = 0;
    int finalReleased = 0;
    int destroyed = 0;
};

class Sample : public CComObjectRoot, public ITestValue, public ITestName {
public:
    // QueryInterface answers for the interfaces listed here; IClassFactory is not among them,
    // which the tests use to provoke E_NOINTERFACE.
    static std::span<const QITableEntry> interfaceTable() {
        return comInterfaces<Sample, ITestValue, ITestName>();
    }

    // Static because the tests read the counts after the object itself is gone.
    static Counters counters;
    // FinalConstruct returns this value, so a test sets a failure code here before creating the
    // object.
    static HRESULT constructResult;

    Sample() { ++counters.constructed; }
    ~Sample() { ++counters.destroyed; }

    HRESULT FinalConstruct() {
        // A construct hook may hand itself out and take it back without destroying the object.
        CComPtr<ITestName> self;
        // The cast names one of the two interface bases, as each brings its own QueryInterface.
        if (FAILED(static_cast<ITestValue*>(this)->QueryInterface(&self))) return E_FAIL;
        // This gives back the reference taken above while creation is still under way. The creator
        // must hold the object through the hook, or the count would fall to zero here and destroy
        // it too early.
        self.Release();
        return constructResult;
    }
    void FinalRelease() { ++counters.finalReleased; }

    LONG value() override { return 1; }
    const char* name() override { return "sample"; }
};
Counters Sample::counters;
HRESULT Sample::constructResult = S_OK;

class ComObjectFixture : public testing::Test {
protected:
    void SetUp() override {
        Sample::counters = {};
        Sample::constructResult = S_OK;
        // The lock count belongs to the whole module, so tests compare with this baseline instead
        // of assuming zero.
        locksBefore = comModuleLockCount();
    }
    LONG locksBefore = 0;
};

TEST_F(ComObjectFixture, QueryInterfaceKeepsOneIdentity) {
    CComPtr<ITestValue> first;
    ASSERT_EQ(CComObject<Sample>::CreateInstance(ITestValue::iid, reinterpret_cast<void**>(&first)), S_OK);
    CComPtr<ITestName> second;
    ASSERT_EQ(first->QueryInterface(&second), S_OK);
    EXPECT_STREQ(second->name(), "sample");

    CComPtr<IUnknown> fromFirst, fromSecond;
    ASSERT_EQ(first->QueryInterface(&fromFirst), S_OK);
    ASSERT_EQ(second->QueryInterface(&fromSecond), S_OK);
    EXPECT_EQ(fromFirst.p, fromSecond.p) << "every IUnknown of one object is the same pointer";
    // The two pointers have different interface types and may differ in address, so equality has
    // to be judged by the object's IUnknown.
    EXPECT_TRUE(first.IsEqualObject(second));

    CComPtr<ITestValue> back;
    ASSERT_EQ(second->QueryInterface(&back), S_OK);
    EXPECT_EQ(back.p, first.p);

    // Starting from a non-null value makes it visible that the failed call cleared the pointer.
    void* none = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(first->QueryInterface(IClassFactory::iid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr) << "a refused interface clears the out pointer";
    EXPECT_EQ(first->QueryInterface(ITestValue::iid, nullptr), E_POINTER);
}

TEST_F(ComObjectFixture, LastReleaseDestroysOnceAndUnlocksTheModule) {
    CComObject<Sample>* object = nullptr;
    // This form returns the object with a count of zero, so the first AddRef below gives 1. Until
    // then no reference keeps it alive.
    ASSERT_EQ(CComObject<Sample>::CreateInstance(&object), S_OK);
    EXPECT_EQ(comModuleLockCount(), locksBefore + 1) << "a live object locks the module";
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    {
        // The copy raises the count from 2 to 3, the move passes that reference on without adding
        // one, and the end of the block brings it back to 2.
        CComPtr<ITestValue> copy(object);
        CComPtr<ITestValue> moved(std::move(copy));
        EXPECT_EQ(copy.p, nullptr);
        EXPECT_EQ(moved->value(), 1);
    }
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(Sample::counters.destroyed, 0);
    // The count reaches zero here and the object is destroyed, so the pointer must not be used
    // after this line.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(Sample::counters.finalReleased, 1);
    EXPECT_EQ(Sample::counters.destroyed, 1);
    EXPECT_EQ(comModuleLockCount(), locksBefore);
}

TEST_F(ComObjectFixture, FailingConstructDestroysTheObjectAndReturnsItsCode) {
    Sample::constructResult = E_OUTOFMEMORY;
    void* out = reinterpret_cast<void*>(0x1);
    // The caller gets the hook's own code, not a general failure, and the half-made object is
    // destroyed and its module lock returned.
    EXPECT_EQ(CComObject<Sample>::CreateInstance(ITestValue::iid, &out), E_OUTOFMEMORY);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Sample::counters.constructed, 1);
    EXPECT_EQ(Sample::counters.destroyed, 1);
    EXPECT_EQ(comModuleLockCount(), locksBefore);
}

TEST_F(ComObjectFixture, ClassFactoryCreatesRefusesAggregationAndLocksTheServer) {
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(createClassFactory(&ComCreator<Sample>, IClassFactory::iid, reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(comModuleLockCount(), locksBefore) << "a factory alone does not keep the module loaded";

    CComPtr<ITestName> second;
    ASSERT_EQ(factory->CreateInstance(nullptr, ITestName::iid, reinterpret_cast<void**>(&second)), S_OK);
    EXPECT_STREQ(second->name(), "sample");
    void* aggregated = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->CreateInstance(second, ITestValue::iid, &aggregated), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(aggregated, nullptr);
    void* wrong = nullptr;
    // The object is created first and asked for the interface afterwards, so the refusal has to
    // destroy it again.
    EXPECT_EQ(factory->CreateInstance(nullptr, IClassFactory::iid, &wrong), E_NOINTERFACE);
    EXPECT_EQ(Sample::counters.destroyed, 1) << "an object asked for an interface it lacks is gone again";

    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    // One lock comes from the living object in "second", the other from LockServer.
    EXPECT_EQ(comModuleLockCount(), locksBefore + 2);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    second.Release();
    // The factory is still held here, yet the count is back at the baseline.
    EXPECT_EQ(comModuleLockCount(), locksBefore);
}

// Four threads take and drop 8000 references in all. A lost increment could destroy the object
// early; a lost decrement would keep it alive after the final Release.
TEST_F(ComObjectFixture, CountsStayExactUnderConcurrentUse) {
    CComPtr<ITestValue> shared;
    ASSERT_EQ(CComObject<Sample>::CreateInstance(ITestValue::iid, reinterpret_cast<void**>(&shared)), S_OK);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                CComPtr<ITestName> second;
                shared->QueryInterface(&second);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(Sample::counters.destroyed, 0);
    // The threads must be joined first, because they use this pointer by reference.
    shared.Release();
    EXPECT_EQ(Sample::counters.destroyed, 1);
}
} // namespace
