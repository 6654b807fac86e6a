// Relay, exclude-list, state, log-file, self-test, front-panel-open and item-name functions.
#include <cstring>

#include "ivic/api/CallPattern.h"
#include "ivic/status/StatusTable.h"

using namespace ivic;

namespace {

using Specific = IZeltoSwitchInstrumentSpecific;

// Destroys the array a call handed back, whichever array that is.
class ReturnedArray {
public:
    ReturnedArray() = default;
    // A copy would hold the same pointer, and both destructors would then destroy one array.
    ReturnedArray(const ReturnedArray&) = delete;
    ReturnedArray& operator=(const ReturnedArray&) = delete;
    ~ReturnedArray() {
        if (array_) SafeArrayDestroy(array_);
    }
    // Lets the holder be passed straight to a method as its SAFEARRAY** argument. The method sees
    // whatever the holder contains, null or an adopted array, and the pointer it leaves there is
    // the one destroyed later.
    SAFEARRAY** operator&() { return &array_; }
    SAFEARRAY* get() const { return array_; }
    // Takes over ownership without destroying an array already held, so the holder must still be
    // empty.
    void adopt(SAFEARRAY* array) { array_ = array; }

private:
    SAFEARRAY* array_ = nullptr;
};

// Calls a method that fills a SAFEARRAY of 32-bit values, then copies it out. Without a caller
// array the call still runs; its failure then names the array and leaves no stale actual size.
template <class Call>
ViStatus arrayCall(ViSession vi, ViInt32 arraySize, ViInt32* callerArray, ViInt32* actualSize,
                   const char* nullArrayText, ReturnedArray& array, Call&& call) {
    // The array holder belongs to the caller of this function, which lets GetOdometers fill it
    // beforehand. actualSize must not be null, as it is written below without a test; both callers
    // check it first.
    return withInterface<Specific>(vi, [&](Specific& s) {
        ViStatus status = statusFromHResult(vi, call(s, &array));
        // A negative status leaves the caller's array and actualSize untouched. A positive one, a
        // warning, goes on to the copy.
        if (status < 0) return status;
        if (callerArray == nullptr) {
            *actualSize = 0;
            return setSessionError(vi, kGenericFailure, nullArrayText);
        }
        // The call may have given a warning and the copy has a status of its own, so the two are
        // merged into the one returned.
        return mergeStatus(status, copySafeArrayOut(array.get(), arraySize, callerArray, actualSize));
    });
}

// Works for any collection interface that has get_Name with an index and a BSTR output. The index
// goes through unchanged, so its base and range are those of the COM collection.
template <class Collection> ViStatus itemName(ViSession vi, ViInt32 index, ViInt32 bufferSize, ViChar* name) {
    return comStringCall<Collection>(vi, bufferSize, name,
                                     [&](Collection& c, BSTR* out) { return c.get_Name(index, out); });
}

} // namespace

extern "C" {

ViStatus ZeltoSwitch_CloseRelays(ViSession vi, ViConstString relayList) {
    return guardedCall(vi, [=] {
        // The BstrArg temporary lives until the end of the full expression, so the string is valid
        // throughout the COM call and released right after it. The other functions with string
        // inputs rely on the same lifetime.
        return comCall<Specific>(vi, [&](Specific& s) { return s.CloseRelays(BstrArg(relayList)); });
    });
}
ViStatus ZeltoSwitch_OpenRelays(ViSession vi, ViConstString relayList) {
    return guardedCall(vi, [=] {
        return comCall<Specific>(vi, [&](Specific& s) { return s.OpenRelays(BstrArg(relayList)); });
    });
}
ViStatus ZeltoSwitch_ExternalConnection(ViSession vi, ViConstString list1, ViConstString list2) {
    return guardedCall(vi, [=] {
        return comCall<Specific>(
            vi, [&](Specific& s) { return s.ExternalConnection(BstrArg(list1), BstrArg(list2)); });
    });
}
ViStatus ZeltoSwitch_AddPathLevelExcludeList(ViSession vi, ViConstString channels, ViConstString name) {
    return guardedCall(vi, [=] {
        // Both strings are temporaries of the same expression, so each outlives the call. The list
        // goes first and the name second; as both have the same type, the compiler would not
        // notice a swap.
        return comCall<Specific>(
            vi, [&](Specific& s) { return s.AddPathLevelExcludeList(BstrArg(channels), BstrArg(name)); });
    });
}
ViStatus ZeltoSwitch_AddRelayLevelExcludeList(ViSession vi, ViConstString relays, ViConstString name) {
    return guardedCall(vi, [=] {
        return comCall<Specific>(
            vi, [&](Specific& s) { return s.AddRelayLevelExcludeList(BstrArg(relays), BstrArg(name)); });
    });
}
ViStatus ZeltoSwitch_RemovePathLevelExcludeList(ViSession vi, ViConstString name) {
    return guardedCall(vi, [=] {
        return comCall<Specific>(vi,
                                 [&](Specific& s) { return s.RemovePathLevelExcludeList(BstrArg(name)); });
    });
}
ViStatus ZeltoSwitch_RemoveRelayLevelExcludeList(ViSession vi, ViConstString name) {
    return guardedCall(vi, [=] {
        return comCall<Specific>(vi,
                                 [&](Specific& s) { return s.RemoveRelayLevelExcludeList(BstrArg(name)); });
    });
}
ViStatus ZeltoSwitch_LoadState(ViSession vi, ViInt32 id) {
    return guardedCall(vi,
                       [=] { return comCall<Specific>(vi, [&](Specific& s) { return s.LoadState(id); }); });
}
ViStatus ZeltoSwitch_OpenLogFile(ViSession vi, ViConstString fileName, ViConstString accessMode) {
    return guardedCall(vi, [=] {
        return comCall<Specific>(
            vi, [&](Specific& s) { return s.OpenLogFile(BstrArg(fileName), BstrArg(accessMode)); });
    });
}
ViStatus ZeltoSwitch_CloseLogFile(ViSession vi) {
    // Uses givingBackCall because a program may close its log from a destructor, where an
    // unwinding started by a thread cancellation would end the process. Opening the log gives
    // nothing back and stays with guardedCall.
    return givingBackCall(
        vi, [=] { return comCall<Specific>(vi, [](Specific& s) { return s.CloseLogFile(); }); });
}
ViStatus ZeltoSwitch_GetRelayState(ViSession vi, ViConstString relayName, ViInt32* retVal) {
    return guardedCall(vi, [=] {
        // Tested before the interface is fetched, because comValueCall writes through the pointer
        // without a test of its own.
        if (retVal == nullptr) return nullParameter(vi, "Parameter RetVal is VI_NULL.");
        // The COM method writes an enum, so that type is named explicitly; comValueCall receives
        // it in a local and converts it to ViInt32. After a failure retVal keeps its old value.
        return comValueCall<Specific, ZeltoSwitchRelayStateEnum>(
            vi, retVal, [&](Specific& s, ZeltoSwitchRelayStateEnum* v) {
                return s.GetRelayState(BstrArg(relayName), v);
            });
    });
}

ViStatus ZeltoSwitch_GetRelayStates(ViSession vi, ViInt32, ViConstString relayList, ViInt32 arraySize,
                                    ViInt32 states[], ViInt32* actualSize) {
    return guardedCall(vi, [=] {
        // Has to come before arrayCall, which writes the size even when the caller gave no array
        // for the states.
        if (actualSize == nullptr) return nullParameter(vi, "Parameter StatesActualSize is VI_NULL.");
        // Starts empty, so the method receives a null array pointer and only its output matters,
        // unlike in GetOdometers.
        ReturnedArray array;
        return arrayCall(vi, arraySize, states, actualSize, "Parameter States is VI_NULL.", array,
                         [&](Specific& s, SAFEARRAY** a) { return s.GetRelayStates(BstrArg(relayList), a); });
    });
}

ViStatus ZeltoSwitch_GetOdometers(ViSession vi, ViConstString relayNames, ViInt32 arraySize,
                                  ViInt32 odometers[], ViInt32* actualSize) {
    return guardedCall(vi, [=] {
        if (actualSize == nullptr) return nullParameter(vi, "Parameter OdometersArrayActualSize is VI_NULL.");
        ReturnedArray array;
        // The caller's array goes in as it stands; a null or negative-sized one goes in as no array.
        if (odometers != nullptr && arraySize >= 0) {
            // The sign test above is what allows the cast: a size of -1 would turn into 4294967295
            // elements. A size of 0 with a non-null pointer still makes an array, one without
            // elements.
            SAFEARRAY* in = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(arraySize));
            void* data = nullptr;
            if (in != nullptr && SUCCEEDED(SafeArrayAccessData(in, &data))) {
                // With arraySize 3 this copies 12 bytes, so the caller must have set all the
                // elements it declares, not just provided room for results.
                std::memcpy(data, odometers, static_cast<std::size_t>(arraySize) * sizeof(ViInt32));
                // Ends the access begun above. An array still locked by it could be neither
                // resized nor destroyed, whether by the method or by the holder.
                SafeArrayUnaccessData(in);
            }
            // The holder owns the array from here on, so it is destroyed on every way out. If
            // creation failed this stores null, and the call goes on as if no array had been
            // given.
            array.adopt(in);
        }
        // odometers is both source and target: its values were copied above, before the results
        // overwrite them.
        return arrayCall(vi, arraySize, odometers, actualSize, "Parameter OdometersArray is VI_NULL.", array,
                         [&](Specific& s, SAFEARRAY** a) { return s.GetOdometers(BstrArg(relayNames), a); });
    });
}

ViStatus ZeltoSwitch_SelfTestInitiate(ViSession vi) {
    return guardedCall(vi, [=] {
        return comCall<IZeltoSwitchInstrumentSpecificSelfTest>(
            vi, [](IZeltoSwitchInstrumentSpecificSelfTest& t) { return t.Initiate(); });
    });
}

ViStatus ZeltoSwitch_SelfTestGetStatus(ViSession vi, ViInt32* status, ViInt32 bufferSize, ViChar message[]) {
    return guardedCall(vi, [=] {
        if (status == nullptr) return nullParameter(vi, "Parameter Status is VI_NULL.");
        using SelfTest = IZeltoSwitchInstrumentSpecificSelfTest;
        // Written out rather than built on comStringCall because one COM call yields both a number
        // and a text, and asking twice could pair values from different moments.
        return withInterface<SelfTest>(vi, [&](SelfTest& t) {
            LONG value = 0;
            CComBSTR text;
            ViStatus s = statusFromHResult(vi, t.GetStatus(&value, &text));
            // After a failed call neither output is written.
            if (s < 0) return s;
            *status = value;
            // The number is already stored at this point, so the caller has it whatever the
            // copying of the message returns.
            return mergeStatus(s, copyBstrOut(text, bufferSize, message));
        });
    });
}

ViStatus ZeltoSwitch_ResetLatchedStatus(ViSession vi) {
    return guardedCall(vi, [=] {
        return comCall<IZeltoSwitchInstrumentSpecificFPOpen>(
            vi, [](IZeltoSwitchInstrumentSpecificFPOpen& f) { return f.ResetLatchedStatus(); });
    });
}

ViStatus ZeltoSwitch_GetChannelName(ViSession vi, ViInt32 index, ViInt32 bufferSize, ViChar name[]) {
    // Only the collection interface differs between this function and the two below; the name is
    // copied out by the same string rule in each.
    return guardedCall(vi, [=] { return itemName<IZeltoSwitchChannels>(vi, index, bufferSize, name); });
}
ViStatus ZeltoSwitch_GetAttenuatorName(ViSession vi, ViInt32 index, ViInt32 bufferSize, ViChar name[]) {
    return guardedCall(vi, [=] { return itemName<IZeltoSwitchAttenuators>(vi, index, bufferSize, name); });
}
ViStatus ZeltoSwitch_GetParallelIOName(ViSession vi, ViInt32 index, ViInt32 bufferSize, ViChar name[]) {
    return guardedCall(vi, [=] { return itemName<IZeltoSwitchParallelIOs>(vi, index, bufferSize, name); });
}

} // extern "C"
