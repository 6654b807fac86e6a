/*
 * Exercises the platform's COM layer the way a client would: creating objects by class id, mapping
 * ProgIDs, listing the classes of a category, entering apartments and sharing interfaces between
 * threads. Activation is tested through both of its sources, factories registered in the running
 * process and server libraries named in the registry. The fixture resets the registry around each
 * of its tests; the apartment and interface table tests do without it. Most checks compare exact
 * HRESULTs, as callers tell the failures apart by them.
 */
#include "platform/Activation.h"
#include "platform/Apartment.h"
#include "platform/ComponentCategories.h"
#include "platform/GlobalInterfaceTable.h"
#include "platform/Registry.h"
#include "platform/support/TestInterfaces.h"
#include "support/RegistryDump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
constexpr CLSID kTableClass = makeGuid("6A1C2E10-0200-4D5E-9F00-000000000200");
constexpr CLSID kUnknownClass = makeGuid("6A1C2E10-0300-4D5E-9F00-000000000300");
constexpr CATID kListeners = makeGuid("6A1C2E10-0400-4D5E-9F00-000000000400");

class ActivationFixture : public testing::Test {
protected:
    // The reset on both sides keeps keys written by one test out of the next. The category test
    // depends on this, since it expects exactly two classes.
    void SetUp() override { registryUseFolder(""); }
    void TearDown() override { registryUseFolder(""); }

    // Writes the library path where activation looks up an in-process server. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void registerServer(REFCLSID clsid, const std::string& path) {
        ASSERT_TRUE(writeRegistryText(HKEY_CLASSES_ROOT, "CLSID\\" + guidToString(clsid) + "\\InprocServer32",
                                      "", path));
    }
};

TEST_F(ActivationFixture, CreatesThroughTheClassTableUntilRevoked) {
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(createClassFactory(&ComCreator<TestValueObject<5>>, IClassFactory::iid,
                                 reinterpret_cast<void**>(&factory)),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(kTableClass, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);

    // The registry holds nothing for this class, so the object can only come from the factory
    // registered above.
    CComPtr<ITestValue> object;
    ASSERT_EQ(CoCreateInstance(kTableClass, nullptr, CLSCTX_ALL, ITestValue::iid,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_EQ(object->value(), 5);
    void* aggregated = nullptr;
    // A non-null outer object asks for aggregation, which this factory refuses; any object will do
    // as the outer one.
    EXPECT_EQ(CoCreateInstance(kTableClass, object, CLSCTX_ALL, ITestValue::iid, &aggregated),
              CLASS_E_NOAGGREGATION);

    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    // Starts out non-null, so that the check below proves the failed call cleared it.
    void* gone = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CoCreateInstance(kTableClass, nullptr, CLSCTX_ALL, ITestValue::iid, &gone),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(gone, nullptr);
}

TEST_F(ActivationFixture, OpensTheRegisteredInProcessServer) {
    registerServer(CLSID_TestPluginObject, ZELTO_TEST_PLUGIN);
    CComPtr<ITestName> object;
    ASSERT_EQ(CoCreateInstance(CLSID_TestPluginObject, nullptr, CLSCTX_ALL, ITestName::iid,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_STREQ(object->name(), "test object");
    CComPtr<ITestValue> value;
    // The object from the library implements a second interface, which is reached by
    // QueryInterface on the first.
    ASSERT_EQ(object.QueryInterface(&value), S_OK);
    EXPECT_EQ(value->value(), 77);

    void* none = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestPluginObject, nullptr, CLSCTX_LOCAL_SERVER, ITestName::iid, &none),
              REGDB_E_CLASSNOTREG)
        << "an in-process server is not used when the caller does not allow one";
}

// Three different failures: a library that cannot be loaded, one that loads but lacks the entry
// point, and a class whose server path is empty, which counts as not registered.
TEST_F(ActivationFixture, ServerFailuresHaveTheirCodes) {
    struct Case {
        const char* path;
        HRESULT hr;
    };
    // A library without the entry point: the C library itself.
    for (const Case& c : {Case{"/nonexistent/libmissing.so", CO_E_DLLNOTFOUND},
                          Case{"libc.so.6", CO_E_ERRORINDLL}, Case{"", REGDB_E_CLASSNOTREG}}) {
        // The same class gets a new path in each round, so each call has to go by the path now in
        // the registry; an answer remembered from an earlier round would be the wrong code.
        registerServer(kUnknownClass, c.path);
        void* object = nullptr;
        EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object), c.hr)
            << c.path;
        EXPECT_EQ(object, nullptr);
    }
    registryUseFolder("");
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(ActivationFixture, ProgIdsMapBothWays) {
    const std::string clsid = guidToString(kTableClass);
    // The two directions are separate keys, and each function reads its own: ProgIDFromCLSID the
    // one under the class, CLSIDFromProgID the one named after the ProgID.
    ASSERT_TRUE(writeRegistryText(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\ProgID", "", "Zelto.Test.1"));
    ASSERT_TRUE(writeRegistryText(HKEY_CLASSES_ROOT, "Zelto.Test.1\\CLSID", "", clsid));
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(kTableClass, &progId), S_OK);
    EXPECT_EQ(std::u16string(progId), u"Zelto.Test.1");
    // The string belongs to the caller and comes from the COM task allocator. The next call gets
    // the same variable, now dangling, and has to set it to null when it fails.
    CoTaskMemFree(progId);
    EXPECT_EQ(ProgIDFromCLSID(kUnknownClass, &progId), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(progId, nullptr);

    CLSID found{};
    // Written in lower case on purpose: ProgIDs are matched without regard to case.
    ASSERT_EQ(CLSIDFromProgID(u"zelto.test.1", &found), S_OK);
    EXPECT_EQ(found, kTableClass);
    EXPECT_EQ(CLSIDFromProgID(u"Zelto.Missing", &found), CO_E_CLASSSTRING);
    // A class id in braces is parsed as it is. No ProgID exists for this class, so a lookup could
    // not have found it.
    ASSERT_EQ(CLSIDFromProgID(u"{6A1C2E10-0300-4D5E-9F00-000000000300}", &found), S_OK);
    EXPECT_EQ(found, kUnknownClass);
}

TEST_F(ActivationFixture, CategoryManagerFindsTheClassesOfACategory) {
    CComPtr<ICatRegister> registrar;
    ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL, ICatRegister::iid,
                               reinterpret_cast<void**>(&registrar)),
              S_OK);
    CATID category = kListeners;
    ASSERT_EQ(registrar->RegisterClassImplCategories(kTableClass, 1, &category), S_OK);
    ASSERT_EQ(registrar->RegisterClassImplCategories(kUnknownClass, 1, &category), S_OK);
    // This class has a key under CLSID but no category, so the enumeration must pass over it.
    ASSERT_TRUE(
        writeRegistryText(HKEY_CLASSES_ROOT, "CLSID\\" + guidToString(CLSID_TestPluginObject), "", "other"));

    CComQIPtr<ICatInformation> information(registrar.p);
    ASSERT_NE(information, nullptr);
    CComPtr<IEnumCLSID> classes;
    ASSERT_EQ(information->EnumClassesOfCategories(1, &category, 0, nullptr, &classes), S_OK);
    GUID batch[64];
    ULONG fetched = 0;
    // 64 were asked for and two came: S_FALSE still delivers entries, and fetched tells how many
    // of the batch are valid.
    EXPECT_EQ(classes->Next(64, batch, &fetched), S_FALSE) << "a batch that is not full ends the list";
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(std::vector<GUID>(batch, batch + 2), (std::vector<GUID>{kTableClass, kUnknownClass}));
    EXPECT_EQ(information->IsClassOfCategories(CLSID_TestPluginObject, 1, &category, 0, nullptr), S_FALSE);

    ASSERT_EQ(registrar->UnRegisterClassImplCategories(kUnknownClass, 1, &category), S_OK);
    // Only the class key itself remains, without the subkeys made for the category.
    EXPECT_EQ(dumpRegistryKey(HKEY_CLASSES_ROOT, "CLSID\\" + guidToString(kUnknownClass)),
              (std::vector<std::string>{"CLSID\\" + guidToString(kUnknownClass)}));
    // Taking the address of a CComPtr is meant for an empty one; without the release the old
    // enumerator's reference would be overwritten.
    classes.Release();
    ASSERT_EQ(information->EnumClassesOfCategories(1, &category, 0, nullptr, &classes), S_OK);
    EXPECT_EQ(classes->Next(64, batch, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
}

TEST(ComApartment, AnswersLikeCom) {
    struct Step {
        enum { Init, Uninit } op;
        DWORD mode;
        HRESULT hr;
        ComApartment after;
    };
    // Successful calls nest, S_FALSE included: the first two Inits need two Uninits before the
    // thread is back at None. The refused RPC_E_CHANGED_MODE call does not count, or the second
    // Uninit would still leave MultiThreaded. Only after None can the other mode be chosen. The hr
    // of an Uninit row is not looked at, as CoUninitialize returns nothing.
    const std::vector<Step> steps{
        {Step::Init, COINIT_MULTITHREADED, S_OK, ComApartment::MultiThreaded},
        {Step::Init, COINIT_MULTITHREADED, S_FALSE, ComApartment::MultiThreaded},
        {Step::Init, COINIT_APARTMENTTHREADED, RPC_E_CHANGED_MODE, ComApartment::MultiThreaded},
        {Step::Uninit, 0, S_OK, ComApartment::MultiThreaded},
        {Step::Uninit, 0, S_OK, ComApartment::None},
        {Step::Init, COINIT_APARTMENTTHREADED, S_OK, ComApartment::SingleThreaded},
        {Step::Init, COINIT_MULTITHREADED, RPC_E_CHANGED_MODE, ComApartment::SingleThreaded},
        {Step::Uninit, 0, S_OK, ComApartment::None},
        {Step::Init, 0x1000, E_INVALIDARG, ComApartment::None},
    };
    // The apartment belongs to the thread, so a thread of its own gives the steps a fresh start
    // and leaves the test runner's thread alone.
    std::thread([&] {
        int index = 0;
        for (const Step& step : steps) {
            if (step.op == Step::Init) {
                EXPECT_EQ(CoInitializeEx(nullptr, step.mode), step.hr) << "step " << index;
            } else {
                CoUninitialize();
            }
            EXPECT_EQ(comApartmentOfThread(), step.after) << "step " << index;
            ++index;
        }
        // The first parameter is reserved and must be null, even when the mode is a good one.
        EXPECT_EQ(CoInitializeEx(reinterpret_cast<void*>(0x1), COINIT_MULTITHREADED), E_INVALIDARG);
    }).join();
    std::thread([] {
        EXPECT_EQ(comApartmentOfThread(), ComApartment::None) << "each thread starts uninitialised";
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(comApartmentOfThread(), ComApartment::SingleThreaded);
    }).join();
}

TEST(GlobalInterfaceTable, SharesObjectsAcrossThreadsUntilRevoked) {
    CComPtr<IGlobalInterfaceTable> table;
    ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                               IGlobalInterfaceTable::iid, reinterpret_cast<void**>(&table)),
              S_OK);
    CComPtr<IGlobalInterfaceTable> again;
    ASSERT_EQ(getGlobalInterfaceTable(IGlobalInterfaceTable::iid, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(table.p, again.p) << "one table per process";

    constexpr int kThreads = 6;
    constexpr int kRounds = 200;
    // The threads only count their failures; the sum is checked once they are all joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            for (int i = 0; i < kRounds; ++i) {
                CComPtr<ITestValue> object;
                CComObject<TestValueObject<9>>::CreateInstance(ITestValue::iid,
                                                               reinterpret_cast<void**>(&object));
                DWORD cookie = 0;
                if (FAILED(table->RegisterInterfaceInGlobal(object, IID_IUnknown, &cookie))) ++failures;
                // Kept without a reference, to compare addresses. The object lives on through the
                // table's reference until the revoke, and fetched and same hold it from then to
                // the end of the round.
                ITestValue* weak = object.p;
                object.Release(); // only the table holds it now
                CComPtr<ITestName> fetched;
                // Registered as IUnknown but fetched as ITestName: the interface asked for need
                // not be the one registered.
                if (FAILED(table->GetInterfaceFromGlobal(cookie, ITestName::iid,
                                                         reinterpret_cast<void**>(&fetched))))
                    ++failures;
                CComPtr<ITestValue> same;
                if (FAILED(fetched.QueryInterface(&same)) || same.p != weak || same->value() != 9) ++failures;
                if (FAILED(table->RevokeInterfaceFromGlobal(cookie))) ++failures;
                void* after = nullptr;
                // Other threads are registering at the same moment, so a cookie handed out again
                // right after its revoke could make this call succeed and be counted as a failure.
                if (table->GetInterfaceFromGlobal(cookie, IID_IUnknown, &after) != E_INVALIDARG) ++failures;
                (void)t;
            }
        });
    }
    // The threads use table and failures by reference, so they must end before these locals do.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);

    CComPtr<ITestValue> object;
    ASSERT_EQ(
        CComObject<TestValueObject<1>>::CreateInstance(ITestValue::iid, reinterpret_cast<void**>(&object)),
        S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(table->RegisterInterfaceInGlobal(object, ITestValue::iid, &cookie), S_OK);
    void* none = reinterpret_cast<void*>(0x1);
    // The cookie is good but the object lacks the interface, which gives E_NOINTERFACE; a cookie
    // that is not in the table gives E_INVALIDARG.
    EXPECT_EQ(table->GetInterfaceFromGlobal(cookie, IClassFactory::iid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // The refused call gets the live cookie as its output and must not change it: the revoke on
    // the next line still needs it.
    EXPECT_EQ(table->RegisterInterfaceInGlobal(nullptr, IID_IUnknown, &cookie), E_INVALIDARG);
    EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), S_OK);
    EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG);
}
} // namespace
