#pragma once
// The shapes of the driver's COM method bodies over the framework's call frame. Each body names its
// key and its deviations from the full frame as flags, and hands over the product hook:
//
//   HRESULT get_NumberOfRows(LONG* val) override {
//       ZS_KEY(IZeltoSwitchScan, get_NumberOfRows);
//       return driver::getter(self(), key, driver::Cached, val, [&] { return hook(val); });
//   }
#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "framework/frame/CacheRules.h"
#include "framework/frame/CallFrame.h"
#include "platform/StopLine.h"
#include "platform/ThreadCancellation.h"
#include "platform/Unknown.h"

// The body's method key, made while the library loads: one made on the body's first call could be
// left half made in a child that another thread forked meanwhile, and the child's first call would
// wait for it for good. No static initialiser calls a body, so none reads a key not made yet.
#define ZS_KEY(Interface, Method)                                                                            \
    const framework::CMethodKey& key = ::driver::methodKey<Interface, #Interface, #Method>

namespace driver {

// A name written in the source, as a template argument.
template <std::size_t N> struct KeyText {
    constexpr KeyText(const char (&text)[N]) { std::copy_n(text, N, chars); }
    char chars[N];
};

template <class Interface, KeyText Name, KeyText Method>
inline const framework::CMethodKey methodKey{Interface::iid, Name.chars, Method.chars};

using framework::CTraceParameter;
using framework::Entry;

// Deviations of one body from the full frame.
enum Deviation : unsigned {
    Full = 0,
    NoInit = 1,         // answers before Initialize and after Close
    Cached = 2,         // a valid cache entry answers while caching is on
    Simulated = 4,      // while simulating, the cache entry (or the default) answers or keeps the value
    SimulatedEmpty = 8, // while simulating, a string getter answers "" without an entry
};

inline framework::Init initOf(unsigned flags) {
    return (flags & NoInit) ? framework::Init::NotRequired : framework::Init::Required;
}

// The trace record of one argument, by its type.
inline CTraceParameter traceIn(const char* name, VARIANT_BOOL v) {
    return CTraceParameter::InBool(name, v);
}
inline CTraceParameter traceIn(const char* name, LONG v) {
    return CTraceParameter::InLong(name, v);
}
inline CTraceParameter traceIn(const char* name, double v) {
    return CTraceParameter::InDouble(name, v);
}
inline CTraceParameter traceIn(const char* name, BSTR v) {
    return CTraceParameter::InBstr(name, v);
}
// An enum argument is traced as the 32-bit value it travels as.
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
CTraceParameter traceIn(const char* name, E v) {
    return CTraceParameter::InLong(name, static_cast<LONG>(v));
}
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
CTraceParameter traceOut(const char* name, E* v) {
    static_assert(sizeof(E) == sizeof(LONG));
    return CTraceParameter::OutLong(name, reinterpret_cast<LONG*>(v));
}
inline CTraceParameter traceOut(const char* name, VARIANT_BOOL* v) {
    return CTraceParameter::OutBool(name, v);
}
inline CTraceParameter traceOut(const char* name, LONG* v) {
    return CTraceParameter::OutLong(name, v);
}
inline CTraceParameter traceOut(const char* name, double* v) {
    return CTraceParameter::OutDouble(name, v);
}
inline CTraceParameter traceOut(const char* name, BSTR* v) {
    return CTraceParameter::OutBstr(name, v);
}
inline CTraceParameter traceOut(const char* name, SAFEARRAY** v) {
    return CTraceParameter::Array(name, v, CTraceParameter::InOut);
}
template <class I, std::enable_if_t<std::is_base_of_v<IUnknown, I>, int> = 0>
CTraceParameter traceOut(const char* name, I** v) {
    return CTraceParameter::OutUnknown(name, reinterpret_cast<IUnknown**>(v));
}

// A property getter: one output "val", cleared first, with the cache and simulation rules the
// flags name.
template <class T, class Hook>
HRESULT getter(framework::CNode& node, const framework::CMethodKey& key, unsigned flags, T* val, Hook&& hook,
               T fallback = T{}, Entry entry = Entry::Own) {
    return framework::RunMethod(
        node, key, initOf(flags), {framework::Output(val, "val")},
        [&] { return framework::Params(traceOut("val", val)); },
        [&]() -> HRESULT {
            if ((flags & Cached) && (flags & Simulated))
                return framework::CachedSimulatedGet(node, key, val, fallback, hook);
            if (flags & Cached) return framework::CachedGet(node, key, val, hook);
            if (flags & Simulated) return framework::SimulatedGet(node, key, val, fallback, hook);
            if constexpr (std::is_same_v<T, BSTR>) {
                if ((flags & SimulatedEmpty) && node.IsSimulating()) {
                    *val = SysAllocString(u"");
                    return S_OK;
                }
            }
            return hook();
        },
        entry);
}

// A property setter: one input "val".
template <class T, class Hook>
HRESULT setter(framework::CNode& node, const framework::CMethodKey& key, unsigned flags, T val, Hook&& hook,
               Entry entry = Entry::Own) {
    return framework::RunMethod(
        node, key, initOf(flags), {}, [&] { return framework::Params(traceIn("val", val)); },
        [&]() -> HRESULT {
            if (flags & Simulated) return framework::SimulatedPut(node, key, val, hook);
            return hook();
        },
        entry);
}

// Any other method: outputs to check (cleared only when there is a single plain one), the trace
// parameters, and the hook.
template <class MakeParams, class Hook>
HRESULT method(framework::CNode& node, const framework::CMethodKey& key, unsigned flags,
               std::initializer_list<framework::OutputCheck> outputs, MakeParams&& params, Hook&& hook,
               Entry entry = Entry::Own) {
    return framework::RunMethod(node, key, initOf(flags), outputs, params, hook, entry);
}

// An output that is only tested for null (methods with several outputs keep what the caller passed).
template <class T> framework::OutputCheck Checked(T* pointer, const char* name) {
    return {pointer, name, nullptr};
}

// A method with one traced input and no output.
template <class T, class Hook>
HRESULT withInput(framework::CNode& node, const framework::CMethodKey& key, const char* name, T value,
                  Hook&& hook, Entry entry = Entry::Own) {
    return framework::RunMethod(
        node, key, framework::Init::Required, {}, [&] { return framework::Params(traceIn(name, value)); },
        hook, entry);
}

template <class Hook>
HRESULT action(framework::CNode& node, const framework::CMethodKey& key, unsigned flags, Hook&& hook,
               Entry entry = Entry::Own) {
    return framework::RunMethod(
        node, key, initOf(flags), {}, [] { return framework::Params(); }, hook, entry);
}

// A stop (Disable, an abort, a reset): the session's stop line is pulled for the whole call, before
// its frame queues for the driver's lock, so that a thread that waits for the cards' scan under
// that lock ends its wait and lets the stop in (platform/StopLine.h). Held against cancellation
// as the frame is; another process's object pulls nothing (its frame refuses the call).
template <class Call> HRESULT stopping(framework::CNode& node, StopLine* line, Call&& call) {
    if (line == nullptr || node.BelongsToOtherProcess()) return call();
    return cancellation::held([&]() -> HRESULT {
        const StopLine::Pull pull(*line);
        return call();
    });
}

} // namespace driver
