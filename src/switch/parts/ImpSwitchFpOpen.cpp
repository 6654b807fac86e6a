/*
 * Makes the front-panel-open inputs of several cards look like one. A property binding calls its
 * accessor, which enters the method frame and then uses fpOpenGroup: setters write one key to the
 * whole group, getters collect one answer per card and pass the list to uniform, which yields a
 * value or fails. The group must therefore be registered before any of these calls. Nothing is
 * cached here, so a reading comes from the cards each time.
 */
#include "switch/parts/ImpSwitchFpOpen.h"

#include <algorithm>

#include "core/frame/MethodFrame.h"
#include "link/device/ClientManager.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/http/TransferExceptions.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/parts/ObjectCardFeature.h"

namespace {

using frame::kConnected;

// The one value every card answered. Disagreement is judged before the type, so cards that
// disagree are reported as such whatever they sent.
const jboe::Object& uniform(const ErrorManager& errors, const ObjectList& values, jboe::ObjectType wanted) {
    // The first answer is the yardstick for the others, so the list must hold at least one.
    const jboe::Object& first = values.at(0);
    // Answers 1000, 1000, 1001 fail here, although each is an acceptable integer on its own.
    if (!std::all_of(values.begin(), values.end(), [&](const jboe::Object& v) { return v == first; }))
        frame::raise(errors, E_ZELTOSWITCH_VIRTUAL_INSTRUMENT_NOT_CONSISTENT);
    // Agreement alone is not enough: cards that all answer with a string pass the test above and
    // stop here, before asBool or asInt sees the value.
    if (first.type() != wanted) throw jboe::BadConversion(first.type(), wanted);
    // The reference points into the caller's list, so the value has to be taken out while that
    // list lives; both callers do so in the same expression.
    return first;
}

// The output is assigned after both tests in uniform have passed, so a failed read leaves the
// caller's variable as it was.
void checkUniformBool(const ErrorManager& errors, const ObjectList& values, bool& out) {
    out = uniform(errors, values, jboe::ObjectType::boolean).asBool();
}

void checkUniformInt(const ErrorManager& errors, const ObjectList& values, std::int32_t& out) {
    out = uniform(errors, values, jboe::ObjectType::integer).asInt();
}

void readUniformBool(ImpZeltoInherent* core, std::int32_t group, const std::string& key, bool& out) {
    ObjectList values;
    switchOf(core).clientManager->getGroupKey(group, key, values);
    checkUniformBool(core->errorManager(), values, out);
}

void readUniformInt(ImpZeltoInherent* core, std::int32_t group, const std::string& key, std::int32_t& out) {
    ObjectList values;
    switchOf(core).clientManager->getGroupKey(group, key, values);
    checkUniformInt(core->errorManager(), values, out);
}

} // namespace

// Status bindings have a null setter and are read-only. The bindings are declared before core and
// so are initialised first, which works because they are given this and member pointers, not core.
ImpSwitchFpOpen::ImpSwitchFpOpen(ImpZeltoInherent* core)
    : Enabled{this, &ImpSwitchFpOpen::enabledOf, &ImpSwitchFpOpen::put_Enabled},
      Detection{this, &ImpSwitchFpOpen::detectionOf, &ImpSwitchFpOpen::put_Detection},
      CurrentStatus{this, &ImpSwitchFpOpen::currentStatusOf, nullptr},
      LatchedStatus{this, &ImpSwitchFpOpen::latchedStatusOf, nullptr}, core(core) {}

std::int32_t ImpSwitchFpOpen::ResetLatchedStatus() {
    static constexpr frame::MethodSpec kSpec =
        frame::methodForm("ImpSwitchFpOpen::ResetLatchedStatus", "ResetLatchedStatus", kConnected);
    return frame::run(*core, kSpec, {}, [&] {
        // There is no argument to pass on, so a default-constructed Object is sent as the value of
        // the key.
        objectCardsOf(core).putGroupKeyAll(fpOpenGroup, "reset_latched_status", jboe::Object());
    });
}

std::int32_t ImpSwitchFpOpen::get_Enabled(bool* val) {
    static constexpr frame::MethodSpec kSpec =
        frame::propertyForm("ImpSwitchFpOpen::get_Enabled", "Enabled", kConnected);
    return frame::run(*core, kSpec, {}, [&] {
        // The result is not used. The call stands before the read so that a session without
        // object-protocol cards is turned away before the group is touched; the other getters do
        // the same.
        objectCardsOf(core);
        readUniformBool(core, fpOpenGroup, "enabled", *val);
    });
}

std::int32_t ImpSwitchFpOpen::put_Enabled(bool val) {
    static constexpr frame::MethodSpec kSpec =
        frame::propertyForm("ImpSwitchFpOpen::put_Enabled", "Enabled", kConnected);
    return frame::run(*core, kSpec, {{"val", val}},
                      [&] { objectCardsOf(core).putGroupKeyAll(fpOpenGroup, "enabled", jboe::Object(val)); });
}

std::int32_t ImpSwitchFpOpen::get_Detection(std::int32_t* val) {
    static constexpr frame::MethodSpec kSpec =
        frame::propertyForm("ImpSwitchFpOpen::get_Detection", "Detection", kConnected);
    return frame::run(*core, kSpec, {}, [&] {
        objectCardsOf(core);
        readUniformInt(core, fpOpenGroup, "detection", *val);
    });
}

std::int32_t ImpSwitchFpOpen::put_Detection(std::int32_t val) {
    static constexpr frame::MethodSpec kSpec =
        frame::propertyForm("ImpSwitchFpOpen::put_Detection", "Detection", kConnected);
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        objectCardsOf(core).putGroupKeyAll(fpOpenGroup, "detection", jboe::Object(val));
    });
}

std::int32_t ImpSwitchFpOpen::get_CurrentStatus(std::int32_t* val) {
    static constexpr frame::MethodSpec kSpec =
        frame::propertyForm("ImpSwitchFpOpen::get_CurrentStatus", "CurrentStatus", kConnected);
    return frame::run(*core, kSpec, {}, [&] {
        // If the inputs of two cards differ at the moment of reading, the caller gets the
        // not-consistent error instead of a status, and no card is singled out.
        objectCardsOf(core);
        readUniformInt(core, fpOpenGroup, "current_status", *val);
    });
}

std::int32_t ImpSwitchFpOpen::get_LatchedStatus(std::int32_t* val) {
    static constexpr frame::MethodSpec kSpec =
        frame::propertyForm("ImpSwitchFpOpen::get_LatchedStatus", "LatchedStatus", kConnected);
    return frame::run(*core, kSpec, {}, [&] {
        // This reads the key and sends no reset; clearing the latch is a separate write through
        // ResetLatchedStatus.
        objectCardsOf(core);
        readUniformInt(core, fpOpenGroup, "latched_status", *val);
    });
}
