/*
 * Answers the COM members of the channel, parallel I/O port and attenuator objects by reading or
 * writing one property of the matching core item. A property call passes through a getter or
 * setter frame, then callCore, and inside that through item(), which finds the core item by the
 * object's physical name. Getters read into a local of the core's type and copy it to the client's
 * pointer afterwards, so an exception from the core skips the copy. The channel's ratings have
 * getters only, and pass Cached to the frame where the other properties pass Full.
 */
#include "driver/object/RepCapObjects.h"

#include "driver/frame/Body.h"
#include "driver/frame/CoreCall.h"
#include "driver/frame/CoreValue.h"
#include "driver/object/CoreParts.h"
#include "driver/object/ZeltoSwitch.h"
#include "switch/driver/LibSwitch.h"
#include "switch/parts/LibSwitchAttenuators.h"
#include "switch/parts/LibSwitchChannels.h"
#include "switch/parts/LibSwitchParallelIOs.h"

using namespace driver;

namespace {

// The child table shared by the three leaf classes below. It holds a single null pointer, so
// callers get a valid table with no entry in it rather than a null table. The array is static
// because its address is handed out and has to outlive the call.
const framework::RepCapTableEntry* const* noChildren() {
    static const framework::RepCapTableEntry* const empty[] = {nullptr};
    return empty;
}

// Goes from a node up to its driver and on to the core. The cast is not checked at run time, so
// the node must belong to a tree whose driver is a ZeltoSwitch. The result of Core() is
// dereferenced at once, so a core must exist by then; the item() methods that use this are called
// from inside callCore, within a getter or setter frame.
LibSwitch& coreOf(framework::CNode& node) {
    return *static_cast<ZeltoSwitch*>(node.GetDriver())->Core();
}

} // namespace

// ---- channels ---------------------------------------------------------------------------------------

std::span<const QITableEntry> ZeltoSwitchChannel::interfaceTable() {
    // Both characteristics interfaces have to stay in this list: get_Characteristics obtains them
    // by asking this same object through QueryInterface.
    return comInterfaces<ZeltoSwitchChannel, ISupportErrorInfo, IZeltoSwitchChannel, IIviSwtchCharacteristics,
                         IZeltoSwitchCharacteristics, IIviSwtchChannel>();
}

const framework::RepCapTableEntry* const* ZeltoSwitchChannel::GetRepCapTable() {
    return noChildren();
}

// The reference is meant for the one core call that asked for it and should not be kept in a
// member. Callers evaluate item() inside the callCore lambda, so the lookup by name runs under the
// same wrapper as the property access that follows it.
LibSwitchChannel& ZeltoSwitchChannel::item() {
    return *coreOf(*this).Channels->get_Item(PhysicalName());
}

// The characteristics are no separate object: the channel implements them itself, and the client
// gets another interface pointer to the same channel. QueryInterface adds a reference by COM's
// rules, so the client must release it. No core item is touched, and the frame gets NoInit.
HRESULT ZeltoSwitchChannel::get_Characteristics(IZeltoSwitchCharacteristics** val) {
    ZS_KEY(IZeltoSwitchChannel, get_Characteristics);
    return getter(*this, key, NoInit, val, [&] {
        return static_cast<framework::CNode*>(this)->QueryInterface(IZeltoSwitchCharacteristics::iid,
                                                                    reinterpret_cast<void**>(val));
    });
}

// The same for the class interface. The overloads differ only in the type of the out pointer, and
// each has to ask for the iid that matches it, since the cast to void** hides a mismatch from the
// compiler.
HRESULT ZeltoSwitchChannel::get_Characteristics(IIviSwtchCharacteristics** val) {
    ZS_KEY(IIviSwtchChannel, get_Characteristics);
    return getter(*this, key, NoInit, val, [&] {
        return static_cast<framework::CNode*>(this)->QueryInterface(IIviSwtchCharacteristics::iid,
                                                                    reinterpret_cast<void**>(val));
    });
}

// A flag's getter and setter. The core works with bool and COM with VARIANT_BOOL, whose true is
// -1, so the setter tests against zero: -1 and 1 both reach the core as true, 0 as false. On the
// way out store makes the opposite conversion.
#define ZS_CHANNEL_FLAG(Name)                                                                                \
    HRESULT ZeltoSwitchChannel::get_##Name(VARIANT_BOOL* val) {                                              \
        ZS_KEY(IZeltoSwitchChannel, get_##Name);                                                             \
        return getter(*this, key, Full, val, [&] {                                                           \
            return callCore(*this, [&] {                                                                     \
                bool on = false;                                                                             \
                item().get_##Name(on);                                                                       \
                store(on, val);                                                                              \
            });                                                                                              \
        });                                                                                                  \
    }                                                                                                        \
    HRESULT ZeltoSwitchChannel::put_##Name(VARIANT_BOOL val) {                                               \
        ZS_KEY(IZeltoSwitchChannel, put_##Name);                                                             \
        return setter(*this, key, Full, val,                                                                 \
                      [&] { return callCore(*this, [&] { item().put_##Name(val != 0); }); });                \
    }
ZS_CHANNEL_FLAG(IsConfigurationChannel)
ZS_CHANNEL_FLAG(IsSourceChannel)
#undef ZS_CHANNEL_FLAG

#define ZS_RATING(Name, Type)                                                                                \
    HRESULT ZeltoSwitchChannel::get_##Name(Type* val) {                                                      \
        ZS_KEY(IZeltoSwitchCharacteristics, get_##Name);                                                     \
        return getter(*this, key, Cached, val, [&] {                                                         \
            return callCore(*this, [&] {                                                                     \
                std::conditional_t<std::is_same_v<Type, LONG>, std::int32_t, double> value{};                \
                item().Characteristics->get_##Name(value);                                                   \
                *val = value;                                                                                \
            });                                                                                              \
        });                                                                                                  \
    }
ZS_RATING(ACCurrentCarryMax, double)
ZS_RATING(ACCurrentSwitchingMax, double)
ZS_RATING(ACPowerCarryMax, double)
ZS_RATING(ACPowerSwitchingMax, double)
ZS_RATING(ACVoltageMax, double)
ZS_RATING(Bandwidth, double)
ZS_RATING(DCCurrentCarryMax, double)
ZS_RATING(DCCurrentSwitchingMax, double)
ZS_RATING(DCPowerCarryMax, double)
ZS_RATING(DCPowerSwitchingMax, double)
ZS_RATING(DCVoltageMax, double)
ZS_RATING(Impedance, double)
ZS_RATING(SettlingTime, double)
ZS_RATING(WireMode, LONG)
#undef ZS_RATING

// ---- parallel I/O ports and attenuators -------------------------------------------------------------

#define ZS_ITEM_PROPERTY(Class, Interface, Name, Type, CoreType)                                             \
    HRESULT Class::get_##Name(Type* val) {                                                                   \
        ZS_KEY(Interface, get_##Name);                                                                       \
        return getter(*this, key, Full, val, [&] {                                                           \
            return callCore(*this, [&] {                                                                     \
                CoreType value{};                                                                            \
                item().get_##Name(value);                                                                    \
                *val = value;                                                                                \
            });                                                                                              \
        });                                                                                                  \
    }                                                                                                        \
    HRESULT Class::put_##Name(Type val) {                                                                    \
        ZS_KEY(Interface, put_##Name);                                                                       \
        return setter(*this, key, Full, val,                                                                 \
                      [&] { return callCore(*this, [&] { item().put_##Name(val); }); });                     \
    }

std::span<const QITableEntry> ZeltoSwitchParallelIO::interfaceTable() {
    // Apart from ISupportErrorInfo a port offers the product interface alone, so its members need
    // no class counterpart.
    return comInterfaces<ZeltoSwitchParallelIO, ISupportErrorInfo, IZeltoSwitchParallelIO>();
}
const framework::RepCapTableEntry* const* ZeltoSwitchParallelIO::GetRepCapTable() {
    return noChildren();
}
// Ports are not reached directly from the core, as channels are, but through its
// InstrumentSpecific part, which must therefore be set before this runs.
LibSwitchParallelIO& ZeltoSwitchParallelIO::item() {
    return *parallelIOsOf(*coreOf(*this).InstrumentSpecific).get_Item(PhysicalName());
}
// The core's type is named apart from the COM type because the core getter fills its argument by
// reference. On Windows LONG is long, a different type from std::int32_t although equally wide, so
// a LONG variable could not be bound there; the local is filled first and then assigned. The
// setter body hands the value on without a range check of its own.
ZS_ITEM_PROPERTY(ZeltoSwitchParallelIO, IZeltoSwitchParallelIO, Data, LONG, std::int32_t)
ZS_ITEM_PROPERTY(ZeltoSwitchParallelIO, IZeltoSwitchParallelIO, OutputEnableMask, LONG, std::int32_t)

std::span<const QITableEntry> ZeltoSwitchAttenuator::interfaceTable() {
    return comInterfaces<ZeltoSwitchAttenuator, ISupportErrorInfo, IZeltoSwitchAttenuator>();
}
const framework::RepCapTableEntry* const* ZeltoSwitchAttenuator::GetRepCapTable() {
    return noChildren();
}
// Takes the same route as the port's item(), through InstrumentSpecific, but into the attenuator
// collection.
LibSwitchAttenuator& ZeltoSwitchAttenuator::item() {
    return *attenuatorsOf(*coreOf(*this).InstrumentSpecific).get_Item(PhysicalName());
}
// Both types are double here, so the setting passes in either direction without conversion.
ZS_ITEM_PROPERTY(ZeltoSwitchAttenuator, IZeltoSwitchAttenuator, Setting, double, double)
#undef ZS_ITEM_PROPERTY
