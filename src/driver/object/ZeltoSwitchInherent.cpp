// The inherent interfaces of the driver object: IIviDriver with the root getters of IZeltoSwitch and
// IIviSwtch, driver operation, identity and utility. The option getters report the core's values;
// the setters change the core first and then the framework's flag.
#include "core/capabilities/zeltoInherentCapabilityDriverOperation.h"
#include "core/capabilities/zeltoInherentCapabilityIdentity.h"
#include "core/capabilities/zeltoInherentCapabilityUtility.h"
#include "driver/frame/CoreValue.h"
#include "driver/object/ZeltoSwitch.h"
#include "switch/driver/LibSwitch.h"

using namespace driver;

// ---- IIviDriver ------------------------------------------------------------------------------

HRESULT ZeltoSwitch::Initialize(BSTR ResourceName, VARIANT_BOOL IdQuery, VARIANT_BOOL Reset,
                                BSTR OptionString) {
    // The key names the interface and the member, and the frame call below takes it. The pair has
    // to match the method it stands in: a copied method that kept the old pair would run under
    // another member's key.
    ZS_KEY(IIviDriver, Initialize);
    // NoInit is passed because this call is what initializes the driver, so it cannot ask for an
    // initialized one. The empty braces mean there is no output pointer to test. The first lambda
    // only gathers the arguments for the trace; the second does the work, and its HRESULT goes
    // back to method().
    return method(
        *this, key, NoInit, {},
        [&] {
            return framework::Params(traceIn("ResourceName", ResourceName), traceIn("IdQuery", IdQuery),
                                     traceIn("Reset", Reset), traceIn("OptionString", OptionString));
        },
        [&] {
            // A VARIANT_BOOL true is normally -1, so the test is against zero: -1 and 1 both
            // become true, only 0 becomes false. Both flags are stored before the base class runs,
            // so they keep the values of this request even when the initialization then fails.
            idQuery_ = IdQuery != 0;
            reset_ = Reset != 0;
            // A named local is needed because the next call passes its address; that pointer is
            // good only until the call returns.
            const std::string resource = bstrToAnsiText(ResourceName);
            // A null ResourceName reaches the base class as nullptr, while a BSTR that is not
            // null, even one of length zero, arrives as a pointer to a text, so the base class can
            // tell the two apart. OptionString has no such distinction, as its converted text is
            // passed either way.
            return CDriver::Initialize(ResourceName ? &resource : nullptr, idQuery_, reset_,
                                       bstrToAnsiText(OptionString));
        });
}

// The work is left to the base class, and the CDriver:: qualifier is needed for that: a bare
// Close() would call this method again and recurse without end. Nothing here resets idQuery_ and
// reset_, which stay as the last Initialize set them.
HRESULT ZeltoSwitch::Close() {
    ZS_KEY(IIviDriver, Close);
    return action(*this, key, Full, [&] { return CDriver::Close(); });
}

// The template argument of handOut must be the interface val points to. NoInit lets a client fetch
// the interface before it initializes the driver, but this opens nothing early: the members of
// IIviDriverOperation further down each pass Full on their own.
HRESULT ZeltoSwitch::get_DriverOperation(IIviDriverOperation** val) {
    ZS_KEY(IIviDriver, get_DriverOperation);
    return getter(*this, key, NoInit, val, [&] { return handOut<IIviDriverOperation>(val); });
}

// Fetching this one before Initialize is useful in itself, because part of the identity also runs
// under NoInit: the object's own texts, the supported models and the specification version. The
// group capabilities and the three texts about the connected instrument pass Full.
HRESULT ZeltoSwitch::get_Identity(IIviDriverIdentity** val) {
    ZS_KEY(IIviDriver, get_Identity);
    return getter(*this, key, NoInit, val, [&] { return handOut<IIviDriverIdentity>(val); });
}

// As with the operation interface, the pointer can be had early, while the utility members behind
// it all pass Full.
HRESULT ZeltoSwitch::get_Utility(IIviDriverUtility** val) {
    ZS_KEY(IIviDriver, get_Utility);
    return getter(*this, key, NoInit, val, [&] { return handOut<IIviDriverUtility>(val); });
}

// NoInit matters here, since the question makes sense above all on an object that is not
// initialized yet. False is then an ordinary answer given with S_OK, not an error.
HRESULT ZeltoSwitch::get_Initialized(VARIANT_BOOL* val) {
    ZS_KEY(IIviDriver, get_Initialized);
    return getter(*this, key, NoInit, val, [&] {
        // The bool goes through store instead of a plain assignment, which would leave 1 in *val
        // for true, while VARIANT_TRUE is -1.
        store(IsInitialized(), val);
        return S_OK;
    });
}

// ---- IZeltoSwitch, IIviSwtch: every child interface is one of this object -------------------

#define ZS_ROOT_GETTER(Interface, Member, Child)                                                             \
    HRESULT ZeltoSwitch::Member(Child** val) {                                                               \
        ZS_KEY(Interface, Member);                                                                           \
        return getter(*this, key, NoInit, val, [&] { return handOut<Child>(val); });                         \
    }
// get_Channels, get_Path and get_Scan each appear twice, once per root interface. They are
// overloads told apart only by the type of val, so Child decides both which declaration is defined
// and which interface is handed out. The Interface argument goes into the key alone, and a wrong
// one there would still compile.
ZS_ROOT_GETTER(IZeltoSwitch, get_Channels, IZeltoSwitchChannels)
ZS_ROOT_GETTER(IZeltoSwitch, get_Path, IZeltoSwitchPath)
ZS_ROOT_GETTER(IZeltoSwitch, get_Scan, IZeltoSwitchScan)
ZS_ROOT_GETTER(IZeltoSwitch, get_InstrumentSpecific, IZeltoSwitchInstrumentSpecific)
ZS_ROOT_GETTER(IIviSwtch, get_Channels, IIviSwtchChannels)
ZS_ROOT_GETTER(IIviSwtch, get_Path, IIviSwtchPath)
ZS_ROOT_GETTER(IIviSwtch, get_Scan, IIviSwtchScan)
#undef ZS_ROOT_GETTER

// ---- IIviDriverOperation -----------------------------------------------------------------------

// An option flag: the getter reads the core, the setter writes the core and then the framework.
#define ZS_OPTION(Name, frameworkPut)                                                                        \
    HRESULT ZeltoSwitch::get_##Name(VARIANT_BOOL* val) {                                                     \
        ZS_KEY(IIviDriverOperation, get_##Name);                                                             \
        return getter(*this, key, Full, val, [&] {                                                           \
            return core(readInto(val, [&](bool& v) { core_->DriverOperation->get_##Name(v); }));             \
        });                                                                                                  \
    }                                                                                                        \
    HRESULT ZeltoSwitch::put_##Name(VARIANT_BOOL val) {                                                      \
        ZS_KEY(IIviDriverOperation, put_##Name);                                                             \
        return setter(*this, key, Full, val, [&] {                                                           \
            const bool value = val != 0;                                                                     \
            HRESULT hr = core([&] { core_->DriverOperation->put_##Name(value); });                           \
            if (FAILED(hr)) return hr;                                                                       \
            return frameworkPut;                                                                             \
        });                                                                                                  \
    }

// The framework's flag follows once the core took the value; QueryInstrumentStatus is the core's
// alone, and switching the cache off invalidates every cached attribute whatever that answers.
ZS_OPTION(Cache, (CDriver::put_Cache(value), S_OK))
ZS_OPTION(InterchangeCheck, CDriver::put_InterchangeCheck(value))
ZS_OPTION(QueryInstrumentStatus, S_OK)
ZS_OPTION(RangeCheck, CDriver::put_RangeCheck(value))
ZS_OPTION(RecordCoercions, CDriver::put_RecordCoercions(value))
ZS_OPTION(Simulate, CDriver::put_Simulate(value))
#undef ZS_OPTION

HRESULT ZeltoSwitch::get_DriverSetup(BSTR* val) {
    ZS_KEY(IIviDriverOperation, get_DriverSetup);
    // This text, the logical name and the resource descriptor are kept by the framework, unlike
    // the option flags above, which are read from the core. The HRESULT is therefore the base
    // class's own, with no core() around it. Without the qualifier the method would call itself.
    return getter(*this, key, Full, val, [&] { return CDriver::get_DriverSetup(val); });
}

HRESULT ZeltoSwitch::get_LogicalName(BSTR* val) {
    ZS_KEY(IIviDriverOperation, get_LogicalName);
    // The base class takes the client's BSTR pointer directly, so no readInto is needed; that step
    // serves the core's methods, which fill a std::string.
    return getter(*this, key, Full, val, [&] { return CDriver::get_LogicalName(val); });
}

HRESULT ZeltoSwitch::get_IoResourceDescriptor(BSTR* val) {
    ZS_KEY(IIviDriverOperation, get_IoResourceDescriptor);
    // The core is not asked here either, so the answer is the descriptor as the framework holds
    // it.
    return getter(*this, key, Full, val, [&] { return CDriver::get_IoResourceDescriptor(val); });
}

// Both layers are told to drop what they hold. Leaving one out could let a value from before the
// call be served again from that layer.
HRESULT ZeltoSwitch::InvalidateAllAttributes() {
    ZS_KEY(IIviDriverOperation, InvalidateAllAttributes);
    return action(*this, key, Full, [&] {
        // The framework goes first and its outcome is not looked at, so its side is done even when
        // the core's call then fails; the code returned is the core's. The option setters use the
        // opposite order, because there a value the core refuses must not reach the framework.
        CDriver::InvalidateAllAttributes();
        return core([&] { core_->DriverOperation->InvalidateAllAttributes(); });
    });
}

// The warnings are the core's, so the framework is not called. The inner lambda returns nothing;
// the HRESULT the client gets is made by core().
HRESULT ZeltoSwitch::ClearInterchangeWarnings() {
    ZS_KEY(IIviDriverOperation, ClearInterchangeWarnings);
    return action(*this, key, Full,
                  [&] { return core([&] { core_->DriverOperation->ClearInterchangeWarnings(); }); });
}

// Takes the same path as ClearInterchangeWarnings with a different core call. Neither method calls
// the other, so a client that wants both effects cannot count on this layer to combine them.
HRESULT ZeltoSwitch::ResetInterchangeCheck() {
    ZS_KEY(IIviDriverOperation, ResetInterchangeCheck);
    return action(*this, key, Full,
                  [&] { return core([&] { core_->DriverOperation->ResetInterchangeCheck(); }); });
}

// Runs through getter in spite of its name, as it has a single output to test. One client call
// makes one request to the core; there is no loop here, so a client after several warnings has to
// call repeatedly.
HRESULT ZeltoSwitch::GetNextInterchangeWarning(BSTR* val) {
    ZS_KEY(IIviDriverOperation, GetNextInterchangeWarning);
    return getter(*this, key, Full, val, [&] {
        // The core writes into t, never into the client's BSTR; readInto carries the text over to
        // val.
        return core(
            readInto(val, [&](std::string& t) { core_->DriverOperation->GetNextInterchangeWarning(t); }));
    });
}

// Records are read from the core alone. The RecordCoercions setter also passes its flag to the
// framework, but nothing the framework may have recorded is merged in here.
HRESULT ZeltoSwitch::GetNextCoercionRecord(BSTR* val) {
    ZS_KEY(IIviDriverOperation, GetNextCoercionRecord);
    return getter(*this, key, Full, val, [&] {
        return core(readInto(val, [&](std::string& t) { core_->DriverOperation->GetNextCoercionRecord(t); }));
    });
}

// ---- IIviComponentIdentity, IIviDriverIdentity ------------------------------------------------

// A text the driver object keeps.
#define ZS_OWN_TEXT(Interface, Name, field)                                                                  \
    HRESULT ZeltoSwitch::get_##Name(BSTR* val) {                                                             \
        ZS_KEY(Interface, get_##Name);                                                                       \
        return getter(*this, key, NoInit, val, [&] {                                                         \
            store(field, val);                                                                               \
            return S_OK;                                                                                     \
        });                                                                                                  \
    }
// These four texts come from fields of this object without a call to the core, so the body has no
// failure of its own to report. Because they can be read before Initialize, the fields must be
// filled without its help. The first three are keyed under IIviComponentIdentity and only
// Identifier under IIviDriverIdentity.
ZS_OWN_TEXT(IIviComponentIdentity, Description, description)
ZS_OWN_TEXT(IIviComponentIdentity, Revision, revision)
ZS_OWN_TEXT(IIviComponentIdentity, Vendor, vendor)
ZS_OWN_TEXT(IIviDriverIdentity, Identifier, identifier)
#undef ZS_OWN_TEXT

HRESULT ZeltoSwitch::get_GroupCapabilities(BSTR* val) {
    ZS_KEY(IIviDriverIdentity, get_GroupCapabilities);
    // Also a text the object keeps, but written out by hand because ZS_OWN_TEXT fixes NoInit and
    // this one passes Full. Moving it into that macro would change when a client may read it.
    return getter(*this, key, Full, val, [&] {
        store(groupCapabilities, val);
        return S_OK;
    });
}

// A text or number the core's identity answers.
#define ZS_CORE_TEXT(Name, flags)                                                                            \
    HRESULT ZeltoSwitch::get_##Name(BSTR* val) {                                                             \
        ZS_KEY(IIviDriverIdentity, get_##Name);                                                              \
        return getter(*this, key, flags, val, [&] {                                                          \
            return core(readInto(val, [&](std::string& t) { core_->Identity->get_##Name(t); }));             \
        });                                                                                                  \
    }
// The flag is a macro argument because the four differ. Manufacturer, model and firmware revision
// describe the connected instrument and pass Full. SupportedInstrumentModels describes the driver
// and passes NoInit, so the core's identity has to be able to answer it before Initialize has run.
ZS_CORE_TEXT(InstrumentManufacturer, Full)
ZS_CORE_TEXT(InstrumentModel, Full)
ZS_CORE_TEXT(InstrumentFirmwareRevision, Full)
ZS_CORE_TEXT(SupportedInstrumentModels, NoInit)
#undef ZS_CORE_TEXT

#define ZS_CORE_NUMBER(Name)                                                                                 \
    HRESULT ZeltoSwitch::get_##Name(LONG* val) {                                                             \
        ZS_KEY(IIviDriverIdentity, get_##Name);                                                              \
        return getter(*this, key, NoInit, val, [&] {                                                         \
            return core([&] {                                                                                \
                std::int32_t number = 0;                                                                     \
                core_->Identity->get_##Name(number);                                                         \
                *val = number;                                                                               \
            });                                                                                              \
        });                                                                                                  \
    }
ZS_CORE_NUMBER(SpecificationMajorVersion)
ZS_CORE_NUMBER(SpecificationMinorVersion)
#undef ZS_CORE_NUMBER

// ---- IIviDriverUtility -------------------------------------------------------------------------

#define ZS_UTILITY_ACTION(Name)                                                                              \
    HRESULT ZeltoSwitch::Name() {                                                                            \
        ZS_KEY(IIviDriverUtility, Name);                                                                     \
        return action(*this, key, Full, [&] { return core([&] { core_->Utility->Name(); }); });              \
    }
ZS_UTILITY_ACTION(LockObject)
ZS_UTILITY_ACTION(UnlockObject)
#undef ZS_UTILITY_ACTION

// The stops: none waits behind a wait for the scan's end (driver/frame/Body.h, stopping).
#define ZS_UTILITY_STOP(Name)                                                                                \
    HRESULT ZeltoSwitch::Name() {                                                                            \
        ZS_KEY(IIviDriverUtility, Name);                                                                     \
        return stopping(*this, stopLine_, [&] {                                                              \
            return action(*this, key, Full, [&] { return core([&] { core_->Utility->Name(); }); });          \
        });                                                                                                  \
    }
ZS_UTILITY_STOP(Reset)
ZS_UTILITY_STOP(ResetWithDefaults)
ZS_UTILITY_STOP(Disable)
#undef ZS_UTILITY_STOP

// A code and a text from the core; both outputs are tested first and written only on success.
#define ZS_UTILITY_PAIR(Name, First, Second)                                                                 \
    HRESULT ZeltoSwitch::Name(LONG* First, BSTR* Second) {                                                   \
        ZS_KEY(IIviDriverUtility, Name);                                                                     \
        return method(                                                                                       \
            *this, key, Full, {Checked(First, #First), Checked(Second, #Second)},                            \
            [&] { return framework::Params(traceOut(#First, First), traceOut(#Second, Second)); },           \
            [&] {                                                                                            \
                return core([&] {                                                                            \
                    std::int32_t code = 0;                                                                   \
                    std::string text;                                                                        \
                    core_->Utility->Name(code, text);                                                        \
                    store(text, Second);                                                                     \
                    *First = code;                                                                           \
                });                                                                                          \
            });                                                                                              \
    }
ZS_UTILITY_PAIR(SelfTest, TestResult, TestMessage)
ZS_UTILITY_PAIR(ErrorQuery, ErrorCode, ErrorMessage)
#undef ZS_UTILITY_PAIR
