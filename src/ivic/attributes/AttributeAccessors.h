#pragma once
// The accessor forms every attribute row is built from: each reads or writes one COM property of
// the session's driver object (or of the items a selector names), converts between the C and the
// COM value forms and maps the result. Rows instantiate them; no attribute has code of its own.
#include <type_traits>
#include <vector>

#include "ZeltoSwitchInterfaces.h"
#include "ivic/attributes/AttributeTable.h"
#include "ivic/bridge/MemberArgument.h"
#include "ivic/bridge/SessionBridge.h"
#include "ivic/bridge/StringMarshal.h"
#include "ivic/selector/SelectRepCapItems.h"
#include "ivic/status/StatusTable.h"

namespace ivic::attr {

// C value type <-> COM value type.
template <class C> struct ComForm;
template <> struct ComForm<ViInt32> {
    using type = LONG;
    static ViInt32 toC(LONG v) { return v; }
    static LONG toCom(ViInt32 v) { return v; }
};
template <> struct ComForm<ViReal64> {
    using type = double;
    static ViReal64 toC(double v) { return v; }
    static double toCom(ViReal64 v) { return v; }
};
template <> struct ComForm<ViBoolean> {
    using type = VARIANT_BOOL;
    static ViBoolean toC(VARIANT_BOOL v) { return v != 0 ? VI_TRUE : VI_FALSE; }
    static VARIANT_BOOL toCom(ViBoolean v) { return v != 0 ? VARIANT_TRUE : VARIANT_FALSE; }
};

// How the interface of a row is reached.
enum class Reach {
    Session,   // the session's driver object
    AnySession // also without a session: a fresh driver object for VI_NULL
};

// What a row applies to follows from its accessor: its reach, or the collection that resolves its
// selector. A collection without a specialisation here cannot be used by a row.
template <Reach R>
inline constexpr AppliesTo appliesToOf = R == Reach::AnySession ? AppliesTo::AnySession : AppliesTo::Session;
template <class Collection> struct ItemsOf;
template <> struct ItemsOf<IIviSwtchChannels> { static constexpr AppliesTo value = AppliesTo::Channel; };
template <> struct ItemsOf<IZeltoSwitchAttenuators> {
    static constexpr AppliesTo value = AppliesTo::Attenuator;
};
template <> struct ItemsOf<IZeltoSwitchParallelIOs> {
    static constexpr AppliesTo value = AppliesTo::ParallelIO;
};

// When a string getter's copy result wins over a warning of the COM call.
enum class StringResult {
    ComFirst,        // a non-zero COM status, else the copy's result
    CopyUnlessFailed // the copy's result whenever the COM status is not negative
};

constexpr const char* kNullValueText = "Parameter AttributeValue is VI_NULL.";

inline ViStatus nullValue(ViSession vi) {
    return setSessionError(vi, ZELTOSWITCH_ERROR_NULL_POINTER, kNullValueText);
}

// The interface a row reaches, for the accessor's call: the session's own, kept by the session and
// used under the session lock, or, for VI_NULL where the row allows it, a fresh driver object's.
template <class I, Reach R> class Reached {
public:
    [[gnu::always_inline]] explicit Reached(ViSession vi) : hold_(vi) {}
    [[gnu::always_inline]] ~Reached() = default;
    [[gnu::always_inline]] ViStatus reach() {
        if constexpr (R == Reach::AnySession) {
            if (const ViSession vi = hold_.session(); vi == VI_NULL) {
                CComPtr<IUnknown> driver;
                if (ViStatus s = getIdentityDriver(vi, &driver); s != VI_SUCCESS) return s;
                if (ViStatus s = statusFromHResult(vi, driver->QueryInterface(&owned_)); s != VI_SUCCESS)
                    return s;
                itf_ = owned_.operator->();
                return VI_SUCCESS;
            }
        }
        return lookupInterface(hold_, itf_);
    }
    I& operator*() const { return *itf_; }

private:
    SessionCallLock hold_;
    CComPtr<I> owned_;
    I* itf_ = nullptr;
};

// Reads the property into the caller's value, written only when the COM call succeeded.
template <class C, auto Get, class I> ViStatus readInto(ViSession vi, I& itf, C* value, HRESULT& hr) {
    OutValueOf<Get> v{};
    hr = (itf.*Get)(&v);
    ViStatus s = statusFromHResult(vi, hr);
    if (SUCCEEDED(hr) && value != nullptr)
        *value = ComForm<C>::toC(static_cast<typename ComForm<C>::type>(v));
    return s;
}

// ---- Plain properties of the driver object ----------------------------------------------------

template <class I, class C, auto Get, Reach R = Reach::Session>
ViStatus plainGet(ViSession vi, ViConstString, C* value) {
    if (value == nullptr) return nullValue(vi);
    Reached<I, R> itf(vi);
    if (ViStatus s = itf.reach(); s != VI_SUCCESS) return s;
    HRESULT hr = S_OK;
    return readInto<C, Get>(vi, *itf, value, hr);
}

// A getter that tests its value pointer only after the COM call, and then reports the plain
// failure, naming the pointer.
template <class I, class C, auto Get> ViStatus nullCheckedAfterGet(ViSession vi, ViConstString, C* value) {
    Reached<I, Reach::Session> itf(vi);
    if (ViStatus s = itf.reach(); s != VI_SUCCESS) return s;
    HRESULT hr = S_OK;
    ViStatus s = readInto<C, Get>(vi, *itf, value, hr);
    if (SUCCEEDED(hr) && value == nullptr && s == VI_SUCCESS)
        return setSessionError(vi, kGenericFailure, kNullValueText);
    return s;
}

template <class I, class C, auto Put> ViStatus plainSet(ViSession vi, ViConstString, C value) {
    Reached<I, Reach::Session> itf(vi);
    if (ViStatus s = itf.reach(); s != VI_SUCCESS) return s;
    return statusFromHResult(vi, ((*itf).*Put)(static_cast<LastArgumentOf<Put>>(ComForm<C>::toCom(value))));
}

template <class I, auto Get, StringResult Rule, Reach R = Reach::Session>
ViStatus stringGet(ViSession vi, ViConstString, ViInt32 bufferSize, ViChar* buffer) {
    Reached<I, R> itf(vi);
    if (ViStatus s = itf.reach(); s != VI_SUCCESS) return s;
    CComBSTR text;
    ViStatus s = statusFromHResult(vi, ((*itf).*Get)(&text));
    if (s < 0) return s;
    ViInt32 copied = copyBstrOut(text, bufferSize, buffer);
    return Rule == StringResult::ComFirst ? mergeStatus(s, copied) : copied;
}

template <class I, auto Put> ViStatus stringSet(ViSession vi, ViConstString, ViConstString value) {
    Reached<I, Reach::Session> itf(vi);
    if (ViStatus s = itf.reach(); s != VI_SUCCESS) return s;
    BstrArg text(value);
    return statusFromHResult(vi, ((*itf).*Put)(text));
}

// The driver's prefix needs neither a session nor a driver object.
inline ViStatus prefixGet(ViSession, ViConstString, ViInt32 bufferSize, ViChar* buffer) {
    CComBSTR text("ZeltoSwitch");
    return copyBstrOut(text, bufferSize, buffer);
}
inline constexpr AppliesTo prefixAppliesTo = AppliesTo::AnySession;

// ---- Properties of repeated-capability items ---------------------------------------------------

// Getters read the first item only, yet every name of the selector must resolve.
template <class Collection, class Item, class C, auto Get>
ViStatus repCapGet(ViSession vi, ViConstString selector, C* value) {
    if (value == nullptr) return nullValue(vi);
    SessionCallLock hold(vi); // over the look-ups and the items' calls
    std::vector<CComPtr<Item>> items;
    if (ViStatus s = selectRepCapItems<Collection, Item>(vi, selector, false, items); s != VI_SUCCESS)
        return s;
    // A selector of nothing but separators names no item to read.
    if (items.empty()) return reportStatusError(vi, ZELTOSWITCH_ERROR_UNKNOWN_NAME_IN_SELECTOR);
    OutValueOf<Get> v{};
    ViStatus s = statusFromHResult(vi, ((*items.front().operator->()).*Get)(&v));
    if (s >= 0) *value = ComForm<C>::toC(static_cast<typename ComForm<C>::type>(v));
    return s;
}

// Setters write every item in selector order and stop at the first failure.
template <class Collection, class Item, class C, auto Put>
ViStatus repCapSet(ViSession vi, ViConstString selector, C value) {
    SessionCallLock hold(vi); // over the look-ups and the items' calls
    std::vector<CComPtr<Item>> items;
    if (ViStatus s = selectRepCapItems<Collection, Item>(vi, selector, true, items); s != VI_SUCCESS)
        return s;
    ViStatus s = VI_SUCCESS;
    for (auto& item : items) {
        s = statusFromHResult(
            vi, ((*item.operator->()).*Put)(static_cast<LastArgumentOf<Put>>(ComForm<C>::toCom(value))));
        if (s != VI_SUCCESS) break;
    }
    return s;
}

} // namespace ivic::attr
