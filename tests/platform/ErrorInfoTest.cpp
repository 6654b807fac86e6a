/*
 * The tests cover the per-thread slot that passes a COM error object from the code that fails to
 * the code that reports it. One helper builds a filled error object; SetErrorInfo puts it in the
 * slot, and GetErrorInfo takes it out again, leaving the slot empty. A second, reference-counting
 * error object shows when the slot takes and returns its reference.
 */
#include "platform/ErrorInfo.h"
#include "platform/ComPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
// The object is filled through ICreateErrorInfo and handed out through IErrorInfo, both on the
// same object. The checks are EXPECT because ASSERT returns without a value and so cannot be used
// in a function that returns one.
CComPtr<IErrorInfo> makeError(const char16_t* description) {
    CComPtr<ICreateErrorInfo> create;
    EXPECT_EQ(CreateErrorInfo(&create), S_OK);
    create->SetDescription(description);
    create->SetSource(u"ZeltoSwitch.ZeltoSwitch");
    create->SetHelpFile(u"ZeltoSwitch.chm");
    create->SetHelpContext(600);
    create->SetGUID(IID_ISupportErrorInfo);
    CComPtr<IErrorInfo> info;
    EXPECT_EQ(create.QueryInterface(&info), S_OK);
    return info;
}

TEST(ErrorInfo, FieldsRoundTripAndTheFirstReadConsumesIt) {
    // The temporary pointer ends with this statement; from then on the slot's own reference keeps
    // the error alive.
    ASSERT_EQ(SetErrorInfo(0, makeError(u"ZeltoSwitch: failed")), S_OK);
    CComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    ASSERT_NE(info, nullptr);
    CComBSTR description, source, helpFile;
    ASSERT_EQ(info->GetDescription(&description), S_OK);
    ASSERT_EQ(info->GetSource(&source), S_OK);
    ASSERT_EQ(info->GetHelpFile(&helpFile), S_OK);
    DWORD context = 0;
    ASSERT_EQ(info->GetHelpContext(&context), S_OK);
    GUID guid;
    ASSERT_EQ(info->GetGUID(&guid), S_OK);
    EXPECT_EQ(description.toUtf8(), "ZeltoSwitch: failed");
    EXPECT_EQ(source.toUtf8(), "ZeltoSwitch.ZeltoSwitch");
    EXPECT_EQ(helpFile.toUtf8(), "ZeltoSwitch.chm");
    EXPECT_EQ(context, 600u);
    EXPECT_EQ(guid, IID_ISupportErrorInfo);

    CComPtr<IErrorInfo> again;
    EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE) << "reading consumes the error information";
    EXPECT_EQ(again, nullptr);
}

TEST(ErrorInfo, UnsetFieldsReadAsNull) {
    CComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    CComPtr<IErrorInfo> info;
    ASSERT_EQ(create.QueryInterface(&info), S_OK);
    CComBSTR helpFile("placeholder");
    // Taking the address already drops the placeholder, so null afterwards means that the getter
    // stored no text.
    ASSERT_EQ(info->GetHelpFile(&helpFile), S_OK);
    EXPECT_TRUE(helpFile.IsNull());
    EXPECT_EQ(info->GetDescription(nullptr), E_INVALIDARG);
}

TEST(ErrorInfo, EachThreadHasItsOwn) {
    ASSERT_EQ(SetErrorInfo(0, makeError(u"main")), S_OK);
    // Written by the other thread and read only after join, which makes the plain variable enough.
    HRESULT otherRead = E_FAIL;
    std::thread other([&] {
        CComPtr<IErrorInfo> info;
        otherRead = GetErrorInfo(0, &info);
        SetErrorInfo(0, makeError(u"other")); // dropped with the thread
    });
    other.join();
    EXPECT_EQ(otherRead, S_FALSE) << "another thread does not see this thread's error";

    CComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    CComBSTR description;
    info->GetDescription(&description);
    // The other thread stored an error of its own in the meantime, and this thread's error is
    // still the one read.
    EXPECT_EQ(description.toUtf8(), "main");
}

TEST(ErrorInfo, NullClearsAndReservedMustBeZero) {
    ASSERT_EQ(SetErrorInfo(0, makeError(u"x")), S_OK);
    ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK);
    CComPtr<IErrorInfo> info;
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    // The first argument is reserved: any value but 0 is refused, even when the call would just
    // clear the slot.
    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
    EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
}
// An error object that counts its references, to see what the slot holds and gives back.
struct CountedError : IErrorInfo {
    // Starts at 1 for the test's own reference, so a count of 2 means that the slot holds exactly
    // one. The objects live on the stack, which is why Release must not delete them.
    std::atomic<ULONG> references{1};
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; } // owned by the test, never deleted
    HRESULT GetGUID(GUID*) override { return E_NOTIMPL; }
    HRESULT GetSource(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetDescription(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetHelpFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetHelpContext(DWORD*) override { return E_NOTIMPL; }
};

TEST(ErrorInfo, TheSlotHoldsOneReferenceAndGivesItBackWhenClearedReplacedOrItsThreadEnds) {
    CountedError first, second;
    ASSERT_EQ(SetErrorInfo(0, &first), S_OK);
    EXPECT_EQ(first.references, 2u);
    // Storing the same object again must balance: one reference added, one given back, and the
    // count stays at 2.
    ASSERT_EQ(SetErrorInfo(0, &first), S_OK) << "the same object again";
    EXPECT_EQ(first.references, 2u);
    // Replacing moves the slot's reference: the first object falls back to 1 and the second rises
    // to 2.
    ASSERT_EQ(SetErrorInfo(0, &second), S_OK);
    EXPECT_EQ(first.references, 1u);
    EXPECT_EQ(second.references, 2u);
    ClearErrorInfo();
    EXPECT_EQ(second.references, 1u);
    ClearErrorInfo(); // an empty slot stays empty
    CComPtr<IErrorInfo> none;
    EXPECT_EQ(GetErrorInfo(0, &none), S_FALSE);

    CountedError left;
    std::thread other([&] { SetErrorInfo(0, &left); });
    // The slot's reference is returned as the thread ends, so the count can be read only after
    // join.
    other.join();
    EXPECT_EQ(left.references, 1u) << "a thread's error object goes with the thread";
}

} // namespace
