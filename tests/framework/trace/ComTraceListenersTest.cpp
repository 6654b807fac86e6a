/*
 * Registers a late-bound COM listener class in this process under the trace listener category,
 * lets ComTraceListenerFinder discover it, and checks what arrives when the found listener is
 * called. The fixture puts the class object and the category entry in place before each test and
 * takes both away after it. The finder creates the COM object itself, so the test has no pointer
 * to it; what the object receives goes into a global list instead, which TearDown empties for the
 * next test.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "framework/trace/ComTraceListeners.h"
#include "platform/Activation.h"
#include "platform/ComObject.h"
#include "platform/ComponentCategories.h"
#include "platform/Dispatch.h"

namespace {

using namespace framework;

// The class object and the category entry both use this id; if they differed, the finder would
// list a class that cannot be created.
constexpr CLSID kListenerClass = makeGuid("7E3A1C55-2B4D-4F6E-8A9B-0C1D2E3F4A5B");

struct Heard {
    std::uint32_t processId = 0;
    std::string identifier, record;
    std::int32_t kind = 0;
};
std::mutex heardMutex;
std::vector<Heard> heard; // guarded by heardMutex

// A listener as a client would write one: a COM class with a late-bound OnTraceEvent.
class Listener : public CComObjectRoot, public IDispatch {
public:
    static std::span<const QITableEntry> interfaceTable() { return comInterfaces<Listener, IDispatch>(); }
    // Offers no type information, so a caller has to go through GetIDsOfNames and Invoke.
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (count != 1 || std::u16string(names[0]) != u"OnTraceEvent") return DISP_E_UNKNOWNNAME;
        // Has to be the number that Invoke accepts as its member.
        ids[0] = 7;
        return S_OK;
    }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        // The flags must be exactly DISPATCH_METHOD; a call that combined it with another flag
        // would be turned down.
        if (member != 7 || flags != DISPATCH_METHOD || params->cArgs != 4) return DISP_E_BADPARAMCOUNT;
        const VARIANT* a = params->rgvarg; // last argument first
        if (a[3].vt != VT_UI4 || a[2].vt != VT_BSTR || a[1].vt != VT_I4 || a[0].vt != VT_BSTR)
            return DISP_E_TYPEMISMATCH;
        std::lock_guard<std::mutex> guard(heardMutex);
        // Follows the member order of Heard, with the record before the kind, so a[0] is read
        // before a[1].
        heard.push_back({a[3].ulVal, bstrToUtf8(a[2].bstrVal), bstrToUtf8(a[0].bstrVal), a[1].lVal});
        return S_OK;
    }
};

class ComTraceListenersTest : public ::testing::Test {
protected:
    void SetUp() override {
        CComPtr<IClassFactory> factory;
        ASSERT_EQ(
            createClassFactory(&ComCreator<Listener>, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
            S_OK);
        ASSERT_EQ(
            CoRegisterClassObject(kListenerClass, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICatRegister, reinterpret_cast<void**>(&categories)),
                  S_OK);
        CATID category = CATID_TraceListeners;
        ASSERT_EQ(categories->RegisterClassImplCategories(kListenerClass, 1, &category), S_OK);
    }
    void TearDown() override {
        CATID category = CATID_TraceListeners;
        categories->UnRegisterClassImplCategories(kListenerClass, 1, &category);
        CoRevokeClassObject(cookie);
        std::lock_guard<std::mutex> guard(heardMutex);
        heard.clear();
    }
    DWORD cookie = 0;
    CComPtr<ICatRegister> categories;
};

TEST_F(ComTraceListenersTest, FindsTheClassesOfTheCategoryAndCallsThemByName) {
    std::vector<std::shared_ptr<ITraceListener>> found;
    ASSERT_EQ(ComTraceListenerFinder().FindListeners(found), S_OK);
    // Holds only while no other class is registered in the category.
    ASSERT_EQ(found.size(), 1u);
    found[0]->OnTraceEvent(4242, "ZeltoSwitch", 1, "<Method Name=\"Reset\"/>\r\n");
    std::lock_guard<std::mutex> guard(heardMutex);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].processId, 4242u);
    EXPECT_EQ(heard[0].identifier, "ZeltoSwitch");
    EXPECT_EQ(heard[0].kind, 1);
    EXPECT_EQ(heard[0].record, "<Method Name=\"Reset\"/>\r\n");
}

TEST_F(ComTraceListenersTest, ClassThatCannotBeMadeIsLeftOut) {
    // The category entry stays, so the finder still meets the class but cannot create it; the
    // search must succeed with an empty list.
    CoRevokeClassObject(cookie);
    // Keeps TearDown from passing the spent cookie a second time.
    cookie = 0;
    std::vector<std::shared_ptr<ITraceListener>> found;
    ASSERT_EQ(ComTraceListenerFinder().FindListeners(found), S_OK);
    EXPECT_TRUE(found.empty());
}

} // namespace
