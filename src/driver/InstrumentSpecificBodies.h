/*
 * Implements the COM methods of three interfaces as templates that the driver object T inherits
 * and that cast themselves back to T. A client's call lands in a stub, which makes its method key
 * once and hands RunMethod the initialisation rule, the outputs to check, a callable that lists
 * the trace parameters and a callable that reaches the hook on T. Stubs of the same shape share
 * private helpers; the others call RunMethod directly. The templates hold no data members, so any
 * cached or simulated value is kept behind the framework calls.
 */
#pragma once
// The method bodies of the driver object's instrument-specific, self-test and front-panel-open
// interfaces: one stub per interface method that runs the call frame (initialisation check,
// null-output check, trace parameters, cache or simulation rule) around the product hook of the
// same name. T is the driver object: a framework node deriving from driver::InstrumentSpecificHooks.
#include "ZeltoSwitchInterfaces.h"
#include "driver/InstrumentSpecificHooks.h"
#include "framework/frame/CacheRules.h"
#include "framework/frame/CallFrame.h"

#include <type_traits>

namespace driver {

namespace bodies {

using framework::ArrayOutput;
using framework::CMethodKey;
using framework::CTraceParameter;
using framework::Init;
using framework::Output;
using framework::Params;
using framework::RunMethod;

// An output the frame tests for null but leaves as the caller passed it (methods with two outputs).
template <typename T> framework::OutputCheck Kept(T* pointer, const char* name) {
    // The null in third place is what leaves the caller's value alone. GetStatus uses this for
    // both of its outputs.
    return {pointer, name, nullptr};
}

inline CTraceParameter InText(const char* name, BSTR value) {
    return CTraceParameter::InBstr(name, value);
}
// The cast lets one trace function serve every COM interface type, since each derives from
// IUnknown. The name is fixed to "val" because the interface getters below all call their output
// that.
template <typename I> CTraceParameter OutInterface(I** value) {
    return CTraceParameter::OutUnknown("val", reinterpret_cast<IUnknown**>(value));
}

// These names go into the method keys beside the interface's iid, so a method is identified by its
// interface as well as its own name.
constexpr const char* kSpecific = "IZeltoSwitchInstrumentSpecific";
constexpr const char* kSelfTest = "IZeltoSwitchInstrumentSpecificSelfTest";
constexpr const char* kFpOpen = "IZeltoSwitchInstrumentSpecificFPOpen";

} // namespace bodies

// T has to derive from this template without virtual inheritance, or the cast in self() does not
// compile. It also supplies IsSimulating, ReportError and one hook for each method below, named
// after the interface and the method. A new interface method therefore needs both a stub here and
// a hook on T.
template <class T> class __IZeltoSwitchInstrumentSpecific : public IZeltoSwitchInstrumentSpecific {
    T& self() { return static_cast<T&>(*this); }
    // Callers pass string literals, which live as long as the static keys built from them. A
    // pointer to a temporary text would not.
    static framework::CMethodKey Key(const char* method) { return {iid, bodies::kSpecific, method}; }

    // A method whose only arguments are texts passed in.
    template <typename Hook>
    HRESULT textsIn(const framework::CMethodKey& key,
                    std::initializer_list<std::pair<const char*, BSTR>> texts, framework::Init init,
                    Hook&& hook) {
        using namespace bodies;
        // The empty braces say that there is no output to test for null; methods with an output
        // need one of the other helpers or their own RunMethod call.
        return RunMethod(
            self(), key, init, {},
            [&] {
                // The list is built only when the frame asks for it and keeps the order of the
                // initializer list, so the trace shows the arguments as the caller of textsIn
                // listed them. The lambda refers to texts, whose storage ends with the calling
                // expression, so it must not be kept for later.
                std::vector<CTraceParameter> list;
                for (const auto& [name, text] : texts)
                    list.push_back(InText(name, text));
                return list;
            },
            hook);
    }
    // A text getter that the Cache option may answer.
    template <typename Hook> HRESULT cachedText(const framework::CMethodKey& key, BSTR* val, Hook&& hook) {
        using namespace bodies;
        // CachedGet gets the key and val along with the hook, because it may fill val from the
        // cache without running the hook. A hook used here must therefore have no side effect that
        // callers rely on.
        return RunMethod(
            self(), key, framework::Init::Required, {Output(val, "val")},
            [&] { return Params(CTraceParameter::OutBstr("val", val)); },
            [&] { return framework::CachedGet(self(), key, val, hook); });
    }
    // A text getter that answers "" while simulating.
    template <typename Hook>
    HRESULT simulatedEmptyText(const framework::CMethodKey& key, BSTR* val, Hook&& hook) {
        using namespace bodies;
        // The frame tests val for null before its body runs, which is why the body below can write
        // through val without a test of its own.
        return RunMethod(
            self(), key, framework::Init::Required, {Output(val, "val")},
            [&] { return Params(CTraceParameter::OutBstr("val", val)); },
            [&] {
                // While simulating, the hook is not called at all, so the answer needs no
                // instrument.
                if (!self().IsSimulating()) return hook();
                return StoreTextOrReport(val);
            });
    }
    // Gives the caller a real zero-length BSTR to own and free, not a null one. When the
    // allocation fails, *val is left null and the result comes from ReportError with 20, the
    // number StoreText reports for the same failure.
    HRESULT StoreTextOrReport(BSTR* val) {
        *val = SysAllocString(u"");
        return *val ? S_OK : self().ReportError(20);
    }
    // An interface getter, answered before Initialize too.
    template <typename I, typename Hook>
    HRESULT interfaceOut(const framework::CMethodKey& key, I** val, Hook&& hook) {
        using namespace bodies;
        // A client may fetch these interfaces before Initialize, but that does not open their
        // methods: the self-test and front-panel-open stubs in this header each ask for
        // Init::Required themselves.
        return RunMethod(
            self(), key, framework::Init::NotRequired, {Output(val, "val")},
            [&] { return Params(OutInterface(val)); }, hook);
    }

public:
    HRESULT GetOdometers(BSTR RelayNames, SAFEARRAY** OdometersArray) override {
        using namespace bodies;
        // The key is a function-local static: the language builds it once, on the first call, even
        // when several threads arrive together. Each T has its own copy. The other stubs do the
        // same.
        static const framework::CMethodKey key = Key("GetOdometers");
        return RunMethod(
            self(), key, framework::Init::Required, {ArrayOutput(OdometersArray, "OdometersArray")},
            [&] {
                // The array is traced as InOut because the caller may pass one in, which the hook
                // can read or replace. GetRelayStates below traces its array as Out.
                return Params(
                    InText("RelayNames", RelayNames),
                    CTraceParameter::Array("OdometersArray", OdometersArray, CTraceParameter::InOut));
            },
            [&] { return self().IZeltoSwitchInstrumentSpecific_GetOdometers(RelayNames, OdometersArray); });
    }
    // The literal "RelayList" is what names the argument in the trace, so it should follow the
    // parameter's name. The lambda captures the argument by reference and is therefore valid only
    // while this call is running.
    HRESULT CloseRelays(BSTR RelayList) override {
        static const framework::CMethodKey key = Key("CloseRelays");
        return textsIn(key, {{"RelayList", RelayList}}, framework::Init::Required,
                       [&] { return self().IZeltoSwitchInstrumentSpecific_CloseRelays(RelayList); });
    }
    // Differs from CloseRelays only in its key and hook. Both have to change together when a stub
    // is copied, because a wrong key still compiles and would record the call under another
    // method.
    HRESULT OpenRelays(BSTR RelayList) override {
        static const framework::CMethodKey key = Key("OpenRelays");
        return textsIn(key, {{"RelayList", RelayList}}, framework::Init::Required,
                       [&] { return self().IZeltoSwitchInstrumentSpecific_OpenRelays(RelayList); });
    }
    // Both lists are BSTRs, so the compiler does not notice when they are swapped. The names in
    // the trace list and the arguments of the hook have to keep the order of the interface.
    HRESULT ExternalConnection(BSTR ChannelList1, BSTR ChannelList2) override {
        static const framework::CMethodKey key = Key("ExternalConnection");
        return textsIn(key, {{"ChannelList1", ChannelList1}, {"ChannelList2", ChannelList2}},
                       framework::Init::Required, [&] {
                           return self().IZeltoSwitchInstrumentSpecific_ExternalConnection(ChannelList1,
                                                                                           ChannelList2);
                       });
    }
    // The channels come first and the list's name second, in the trace as in the hook call.
    HRESULT AddPathLevelExcludeList(BSTR ExclusiveChannels, BSTR ExcludeListName) override {
        static const framework::CMethodKey key = Key("AddPathLevelExcludeList");
        return textsIn(key, {{"ExclusiveChannels", ExclusiveChannels}, {"ExcludeListName", ExcludeListName}},
                       framework::Init::Required, [&] {
                           return self().IZeltoSwitchInstrumentSpecific_AddPathLevelExcludeList(
                               ExclusiveChannels, ExcludeListName);
                       });
    }
    // Mirrors AddPathLevelExcludeList, but takes relays and calls a hook of its own, so the two
    // kinds of list stay apart from this point on.
    HRESULT AddRelayLevelExcludeList(BSTR ExclusiveRelays, BSTR ExcludeListName) override {
        static const framework::CMethodKey key = Key("AddRelayLevelExcludeList");
        return textsIn(key, {{"ExclusiveRelays", ExclusiveRelays}, {"ExcludeListName", ExcludeListName}},
                       framework::Init::Required, [&] {
                           return self().IZeltoSwitchInstrumentSpecific_AddRelayLevelExcludeList(
                               ExclusiveRelays, ExcludeListName);
                       });
    }
    // The name alone selects the list to remove. What happens when no list has that name is
    // decided in the hook, as the stub passes the text on unchecked.
    HRESULT RemovePathLevelExcludeList(BSTR ExcludeListName) override {
        static const framework::CMethodKey key = Key("RemovePathLevelExcludeList");
        return textsIn(key, {{"ExcludeListName", ExcludeListName}}, framework::Init::Required, [&] {
            return self().IZeltoSwitchInstrumentSpecific_RemovePathLevelExcludeList(ExcludeListName);
        });
    }
    // Reaches the relay-level hook only; a path-level list has to be removed through the method
    // above.
    HRESULT RemoveRelayLevelExcludeList(BSTR ExcludeListName) override {
        static const framework::CMethodKey key = Key("RemoveRelayLevelExcludeList");
        return textsIn(key, {{"ExcludeListName", ExcludeListName}}, framework::Init::Required, [&] {
            return self().IZeltoSwitchInstrumentSpecific_RemoveRelayLevelExcludeList(ExcludeListName);
        });
    }
    // The argument is a LONG, which textsIn cannot carry, so the stub calls RunMethod itself. The
    // ID is not range-checked here; the hook receives it as the client passed it.
    HRESULT LoadState(LONG ID) override {
        using namespace bodies;
        static const framework::CMethodKey key = Key("LoadState");
        return RunMethod(
            self(), key, framework::Init::Required, {},
            [&] { return Params(CTraceParameter::InLong("ID", ID)); },
            [&] { return self().IZeltoSwitchInstrumentSpecific_LoadState(ID); });
    }
    // The log methods pass the frame before Initialize; the core refuses them when not connected.
    HRESULT OpenLogFile(BSTR FileName, BSTR AccessMode) override {
        static const framework::CMethodKey key = Key("OpenLogFile");
        return textsIn(
            key, {{"FileName", FileName}, {"AccessMode", AccessMode}}, framework::Init::NotRequired,
            [&] { return self().IZeltoSwitchInstrumentSpecific_OpenLogFile(FileName, AccessMode); });
    }
    // With no arguments the text list is empty, and textsIn then produces an empty trace list.
    HRESULT CloseLogFile() override {
        static const framework::CMethodKey key = Key("CloseLogFile");
        return textsIn(key, {}, framework::Init::NotRequired,
                       [&] { return self().IZeltoSwitchInstrumentSpecific_CloseLogFile(); });
    }
    // The state is traced through OutLong, so it is handled there as a number. The relay name is
    // passed on unchecked, and an unknown or empty one is for the hook to refuse.
    HRESULT GetRelayState(BSTR RelayName, ZeltoSwitchRelayStateEnum* val) override {
        using namespace bodies;
        static const framework::CMethodKey key = Key("GetRelayState");
        return RunMethod(
            self(), key, framework::Init::Required, {Output(val, "val")},
            [&] { return Params(InText("RelayName", RelayName), CTraceParameter::OutLong("val", val)); },
            [&] { return self().IZeltoSwitchInstrumentSpecific_GetRelayState(RelayName, val); });
    }
    HRESULT GetRelayStates(BSTR RelayList, SAFEARRAY** States) override {
        using namespace bodies;
        static const framework::CMethodKey key = Key("GetRelayStates");
        return RunMethod(
            self(), key, framework::Init::Required, {ArrayOutput(States, "States")},
            [&] {
                // Only the returned array belongs to the trace here, hence Out. The flag and the
                // ArrayOutput entry above describe the same argument and should be changed
                // together.
                return Params(InText("RelayList", RelayList),
                              CTraceParameter::Array("States", States, CTraceParameter::Out));
            },
            [&] { return self().IZeltoSwitchInstrumentSpecific_GetRelayStates(RelayList, States); });
    }
    // By the COM rules, the pointer the hook stores in val carries a reference that the client has
    // to Release.
    HRESULT get_ParallelIOs(IZeltoSwitchParallelIOs** val) override {
        static const framework::CMethodKey key = Key("get_ParallelIOs");
        return interfaceOut(key, val,
                            [&] { return self().IZeltoSwitchInstrumentSpecific_get_ParallelIOs(val); });
    }
    HRESULT get_Attenuators(IZeltoSwitchAttenuators** val) override {
        static const framework::CMethodKey key = Key("get_Attenuators");
        return interfaceOut(key, val,
                            [&] { return self().IZeltoSwitchInstrumentSpecific_get_Attenuators(val); });
    }
    // The result is the interface whose stubs are in the self-test template further down.
    HRESULT get_SelfTest(IZeltoSwitchInstrumentSpecificSelfTest** val) override {
        static const framework::CMethodKey key = Key("get_SelfTest");
        return interfaceOut(key, val,
                            [&] { return self().IZeltoSwitchInstrumentSpecific_get_SelfTest(val); });
    }
    // Leads to the front-panel-open template at the end of this header.
    HRESULT get_FPOpen(IZeltoSwitchInstrumentSpecificFPOpen** val) override {
        static const framework::CMethodKey key = Key("get_FPOpen");
        return interfaceOut(key, val, [&] { return self().IZeltoSwitchInstrumentSpecific_get_FPOpen(val); });
    }
    // With the Cache option on, a repeated call may be answered without reaching the hook, so a
    // change in the channel list need not show at once.
    HRESULT get_ListOfChannels(BSTR* val) override {
        static const framework::CMethodKey key = Key("get_ListOfChannels");
        return cachedText(key, val,
                          [&] { return self().IZeltoSwitchInstrumentSpecific_get_ListOfChannels(val); });
    }
    HRESULT get_ListOfParallelIOs(BSTR* val) override {
        static const framework::CMethodKey key = Key("get_ListOfParallelIOs");
        return cachedText(key, val,
                          [&] { return self().IZeltoSwitchInstrumentSpecific_get_ListOfParallelIOs(val); });
    }
    HRESULT get_ListOfAttenuators(BSTR* val) override {
        static const framework::CMethodKey key = Key("get_ListOfAttenuators");
        return cachedText(key, val,
                          [&] { return self().IZeltoSwitchInstrumentSpecific_get_ListOfAttenuators(val); });
    }
    // This getter needs both a cache and a simulation rule, which neither text helper offers, so
    // it calls RunMethod itself.
    HRESULT get_SerialNumber(BSTR* val) override {
        using namespace bodies;
        static const framework::CMethodKey key = Key("get_SerialNumber");
        return RunMethod(
            self(), key, framework::Init::Required, {Output(val, "val")},
            [&] { return Params(CTraceParameter::OutBstr("val", val)); },
            [&] {
                // The simulated answer is a null BSTR, which COM treats as an empty string.
                // simulatedEmptyText differs: it allocates a zero-length one. The default is
                // written with its type because a bare nullptr would not be a BSTR.
                return framework::CachedSimulatedGet(self(), key, val, BSTR{nullptr}, [&] {
                    return self().IZeltoSwitchInstrumentSpecific_get_SerialNumber(val);
                });
            });
    }
    // Unlike the three lists above, this one has no cache step: outside simulation the stub goes
    // to the hook, and while simulating the list is empty.
    HRESULT get_ListOfRelays(BSTR* val) override {
        static const framework::CMethodKey key = Key("get_ListOfRelays");
        return simulatedEmptyText(
            key, val, [&] { return self().IZeltoSwitchInstrumentSpecific_get_ListOfRelays(val); });
    }
    HRESULT get_InstrumentHardwareRevision(BSTR* val) override {
        static const framework::CMethodKey key = Key("get_InstrumentHardwareRevision");
        return simulatedEmptyText(key, val, [&] {
            return self().IZeltoSwitchInstrumentSpecific_get_InstrumentHardwareRevision(val);
        });
    }
    HRESULT get_VerifyRelayState(VARIANT_BOOL* val) override {
        using namespace bodies;
        static const framework::CMethodKey key = Key("get_VerifyRelayState");
        return RunMethod(
            self(), key, framework::Init::Required, {Output(val, "val")},
            [&] { return Params(CTraceParameter::OutBool("val", val)); },
            [&] {
                // VARIANT_FALSE is the simulated default. SimulatedGet decides between its own
                // answer and the hook, so the hook itself need not test for simulation.
                return framework::SimulatedGet(self(), key, val, VARIANT_BOOL{VARIANT_FALSE}, [&] {
                    return self().IZeltoSwitchInstrumentSpecific_get_VerifyRelayState(val);
                });
            });
    }
    // The getter and the setter have different keys, as their names differ in the prefix. Relating
    // a value put while simulating to a later get is the work of SimulatedPut and SimulatedGet,
    // not of these stubs.
    HRESULT put_VerifyRelayState(VARIANT_BOOL val) override {
        using namespace bodies;
        static const framework::CMethodKey key = Key("put_VerifyRelayState");
        return RunMethod(
            self(), key, framework::Init::Required, {},
            [&] { return Params(CTraceParameter::InBool("val", val)); },
            [&] {
                return framework::SimulatedPut(self(), key, val, [&] {
                    return self().IZeltoSwitchInstrumentSpecific_put_VerifyRelayState(val);
                });
            });
    }
};

// Repeats self() and Key because each template has to cast from its own type and use the iid of
// its own interface. Both are private, so every template uses its own pair even when T inherits
// several.
template <class T>
class __IZeltoSwitchInstrumentSpecificSelfTest : public IZeltoSwitchInstrumentSpecificSelfTest {
    T& self() { return static_cast<T&>(*this); }
    static framework::CMethodKey Key(const char* method) { return {iid, bodies::kSelfTest, method}; }

public:
    // Both pointers have to be non-null, even for a client that wants only one of the values.
    // Because they go through Kept, a call that ends before the hook runs leaves *Status and
    // *Message as they were.
    HRESULT GetStatus(LONG* Status, BSTR* Message) override {
        using namespace bodies;
        static const framework::CMethodKey key = Key("GetStatus");
        return RunMethod(
            self(), key, framework::Init::Required, {Kept(Status, "Status"), Kept(Message, "Message")},
            [&] {
                return Params(CTraceParameter::OutLong("Status", Status),
                              CTraceParameter::OutBstr("Message", Message));
            },
            [&] { return self().IZeltoSwitchInstrumentSpecificSelfTest_GetStatus(Status, Message); });
    }
    // Params() with no arguments gives the frame an empty trace list. The stub adds no simulation
    // test, so the hook is handed to the frame as it is.
    HRESULT Initiate() override {
        using namespace bodies;
        static const framework::CMethodKey key = Key("Initiate");
        return RunMethod(
            self(), key, framework::Init::Required, {}, [&] { return Params(); },
            [&] { return self().IZeltoSwitchInstrumentSpecificSelfTest_Initiate(); });
    }
    HRESULT get_Report(BSTR* val) override {
        using namespace bodies;
        static const framework::CMethodKey key = Key("get_Report");
        return RunMethod(
            self(), key, framework::Init::Required, {Output(val, "val")},
            [&] { return Params(CTraceParameter::OutBstr("val", val)); },
            [&] {
                // Follows the same rule as simulatedEmptyText, which is private to the other
                // template and cannot be called from here. While simulating, the client gets an
                // allocated empty text that it has to free, or message 20 when the allocation
                // fails.
                if (!self().IsSimulating())
                    return self().IZeltoSwitchInstrumentSpecificSelfTest_get_Report(val);
                *val = SysAllocString(u"");
                return *val ? S_OK : self().ReportError(20);
            });
    }
};

// The getters and setters here share two helpers, so a property's stub states only its key, its
// hook and, for a getter, the default. The helpers accept VARIANT_BOOL and LONG values; another
// type would need its own trace branch.
template <class T>
class __IZeltoSwitchInstrumentSpecificFPOpen : public IZeltoSwitchInstrumentSpecificFPOpen {
    T& self() { return static_cast<T&>(*this); }
    static framework::CMethodKey Key(const char* method) { return {iid, bodies::kFpOpen, method}; }

    // A getter answered, while simulating, by the value put or the default.
    template <typename V, typename Hook>
    HRESULT simulatedGet(const framework::CMethodKey& key, V* val, V fallback, Hook&& hook) {
        using namespace bodies;
        return RunMethod(
            self(), key, framework::Init::Required, {Output(val, "val")},
            [&] {
                // The branch is chosen at compile time because the trace functions take different
                // pointer types, and the one not chosen is not compiled for V. A VARIANT_BOOL is
                // 16 bits wide, so treating it as a 32-bit LONG would read past it.
                if constexpr (std::is_same_v<V, VARIANT_BOOL>)
                    return Params(CTraceParameter::OutBool("val", val));
                else
                    return Params(CTraceParameter::OutLong("val", val));
            },
            [&] { return framework::SimulatedGet(self(), key, val, fallback, hook); });
    }
    template <typename V, typename Hook>
    HRESULT simulatedPut(const framework::CMethodKey& key, V val, Hook&& hook) {
        using namespace bodies;
        return RunMethod(
            self(), key, framework::Init::Required, {},
            [&] {
                // Makes the same choice for a value passed in. Here a wrong branch might still
                // compile, since integers convert silently, and a boolean would then be traced as
                // a number.
                if constexpr (std::is_same_v<V, VARIANT_BOOL>)
                    return Params(CTraceParameter::InBool("val", val));
                else
                    return Params(CTraceParameter::InLong("val", val));
            },
            [&] { return framework::SimulatedPut(self(), key, val, hook); });
    }

public:
    // Neither simulation helper is used, so the hook has to handle a simulated call itself if it
    // must behave differently then.
    HRESULT ResetLatchedStatus() override {
        using namespace bodies;
        static const framework::CMethodKey key = Key("ResetLatchedStatus");
        return RunMethod(
            self(), key, framework::Init::Required, {}, [&] { return Params(); },
            [&] { return self().IZeltoSwitchInstrumentSpecificFPOpen_ResetLatchedStatus(); });
    }
    // While simulating, this answers VARIANT_TRUE until a value is put: after
    // put_Enabled(VARIANT_FALSE), the next get answers VARIANT_FALSE.
    HRESULT get_Enabled(VARIANT_BOOL* val) override {
        static const framework::CMethodKey key = Key("get_Enabled");
        return simulatedGet(key, val, VARIANT_BOOL{VARIANT_TRUE},
                            [&] { return self().IZeltoSwitchInstrumentSpecificFPOpen_get_Enabled(val); });
    }
    HRESULT put_Enabled(VARIANT_BOOL val) override {
        static const framework::CMethodKey key = Key("put_Enabled");
        return simulatedPut(key, val,
                            [&] { return self().IZeltoSwitchInstrumentSpecificFPOpen_put_Enabled(val); });
    }
    // V is deduced from both val and the default, so this compiles only because the enum type is
    // an alias of LONG. While simulating, the answer is 1000 until put_Detection sets another
    // value.
    HRESULT get_Detection(ZeltoSwitchDetectionEnum* val) override {
        static const framework::CMethodKey key = Key("get_Detection");
        return simulatedGet(key, val, LONG{1000},
                            [&] { return self().IZeltoSwitchInstrumentSpecificFPOpen_get_Detection(val); });
    }
    // V is deduced as LONG, so the value takes the InLong branch. No range is checked here, and a
    // number outside the enumeration reaches SimulatedPut unchanged.
    HRESULT put_Detection(ZeltoSwitchDetectionEnum val) override {
        static const framework::CMethodKey key = Key("put_Detection");
        return simulatedPut(key, val,
                            [&] { return self().IZeltoSwitchInstrumentSpecificFPOpen_put_Detection(val); });
    }
    // There is no setter for this value, so the simulated answer is the default 0.
    HRESULT get_CurrentStatus(LONG* val) override {
        static const framework::CMethodKey key = Key("get_CurrentStatus");
        return simulatedGet(key, val, LONG{0}, [&] {
            return self().IZeltoSwitchInstrumentSpecificFPOpen_get_CurrentStatus(val);
        });
    }
    // Also read-only and 0 while simulating. It differs from get_CurrentStatus only in its key and
    // hook, and ResetLatchedStatus has no part in the simulated answer given here.
    HRESULT get_LatchedStatus(LONG* val) override {
        static const framework::CMethodKey key = Key("get_LatchedStatus");
        return simulatedGet(key, val, LONG{0}, [&] {
            return self().IZeltoSwitchInstrumentSpecificFPOpen_get_LatchedStatus(val);
        });
    }
};

} // namespace driver
