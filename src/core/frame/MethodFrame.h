#pragma once
// The one frame of every public core method: the session's lock for the whole call, then parameter
// entries and call line (so a call that fails a guard is still logged), then the guards and the
// body inside two handler levels that turn every failure of the device link, the value model and
// the body into Wardek::ZeltoException, then the check for errors of other threads. Methods differ only by
// their MethodSpec, an optional extra clause for a Wardek::ZeltoException raised inside, and clauses of their
// own inside the body.
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "core/frame/FrameServices.h"
#include "core/frame/LoggedParam.h"
#include "core/frame/MethodSpec.h"
#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"
#include "link/errors/ZeltoException.h"

namespace frame {

using Params = std::initializer_list<LoggedParam>;

// The parameter entries and the call line; an empty name writes nothing.
void writeCallLine(FunctionLogger& log, std::string_view name, Params params);
// Raises InternalException with the code's own text (five empty inserts).
[[noreturn]] void raise(const ErrorManager& errors, ErrorCode code);
// The same with the inserts of the code's text, in order.
[[noreturn]] void raise(const ErrorManager& errors, ErrorCode code, const std::string& a,
                        const std::string& b = {}, const std::string& c = {});
// Connected, relay-level mode, not scanning, in this order, as far as the guards name them.
void checkGuards(FrameServices& session, unsigned guards);
// Inner level, for the exception being handled: a checked transfer leaves at once as the instrument
// error; the other transfer failures, value-model failures and streaming errors become
// InternalException, and so does one card's failure (CardFailure), mapped so, its text naming the
// card; everything else is raised again unchanged.
[[noreturn]] void mapInnerFailure(FrameServices& session, const MethodSpec& spec);
// Outer level: writes the error line and raises the error outward.
[[noreturn]] void raiseOutward(FrameServices& session, InternalException& e);

// An outer clause that takes nothing.
struct NoOuterClause {};

template <class Body> std::int32_t invokeBody(Body& body) {
    if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
        body();
        return 0;
    } else {
        return static_cast<std::int32_t>(body());
    }
}

// The full frame. The result is the body's (0 for a body without one). outer, when given, is called
// with a Wardek::ZeltoException raised inside the protected region (not with the one that the outer
// level itself raises) and must raise; when it returns, the exception goes on unchanged.
template <class Body, class Outer = NoOuterClause>
std::int32_t run(FrameServices& session, const MethodSpec& spec, Params params, Body&& body,
                 Outer&& outer = {}) {
    const std::lock_guard<std::recursive_mutex> lock(session.sessionLock());
    writeCallLine(session.functionLogger(), spec.name, params);
    std::int32_t result = 0;
    try {
        try {
            checkGuards(session, spec.guards);
            result = invokeBody(body);
        } catch (...) {
            mapInnerFailure(session, spec);
        }
    } catch (InternalException& e) {
        raiseOutward(session, e);
    } catch (const Wardek::ZeltoException& e) {
        if constexpr (!std::is_same_v<std::decay_t<Outer>, NoOuterClause>) outer(e);
        throw;
    }
    if (spec.asyncCheck) session.errorManager().checkAsyncErrors();
    return result;
}

// The bare form, for bodies that cannot fail: parameter entries, call line and body, nothing else.
template <class Body>
std::int32_t runBare(FrameServices& session, std::string_view name, Params params, Body&& body) {
    const std::lock_guard<std::recursive_mutex> lock(session.sessionLock());
    writeCallLine(session.functionLogger(), name, params);
    return invokeBody(body);
}

} // namespace frame
