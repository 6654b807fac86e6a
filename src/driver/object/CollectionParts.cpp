/*
 * Answers Count, Item by name and Name by index for four collection interfaces from the child
 * lists of the driver's node. A CollectionRow carries what differs between the interfaces; each
 * shared function takes its row, runs inside the call frame under one of the row's keys and finds
 * the children by the row's class name. The rows are function-local statics that are forced into
 * being while the library loads, so the calls themselves only read them.
 */
#include "driver/object/CollectionParts.h"

#include "driver/frame/Body.h"
#include "driver/frame/CoreValue.h"
#include "framework/text/AsciiText.h"
#include "framework/tree/CRepCap.h"

namespace driver {

namespace {

// The value of COM's E_UNEXPECTED. It answers when the node has no list at all for the class,
// whereas a list that is there but empty is a normal result with a count of 0.
constexpr HRESULT kNoList = static_cast<HRESULT>(0x8000FFFFu);

// The keys of a collection's three bodies, built once with its row.
std::array<framework::CMethodKey, 3> keysOf(const IID& iid, const char* interfaceName) {
    // The shared functions pick their key from this array by number, so a changed order would run
    // a body under another method's key.
    return {framework::CMethodKey(iid, interfaceName, "get_Count"),
            framework::CMethodKey(iid, interfaceName, "get_Item"),
            framework::CMethodKey(iid, interfaceName, "get_Name")};
}

} // namespace

const CollectionRow& channelsRow() {
    static const CollectionRow row{&IZeltoSwitchChannels::iid,
                                   "IZeltoSwitchChannels",
                                   "ZeltoSwitchChannel",
                                   "Channel",
                                   true,
                                   true,
                                   keysOf(IZeltoSwitchChannels::iid, "IZeltoSwitchChannels")};
    return row;
}
const CollectionRow& classChannelsRow() {
    // Names the same child class as channelsRow, so both interfaces list the same children; only
    // the interface, its keys and the two flags differ.
    static const CollectionRow row{&IIviSwtchChannels::iid,
                                   "IIviSwtchChannels",
                                   "ZeltoSwitchChannel",
                                   "Channel",
                                   false,
                                   false,
                                   keysOf(IIviSwtchChannels::iid, "IIviSwtchChannels")};
    return row;
}
const CollectionRow& parallelIOsRow() {
    static const CollectionRow row{&IZeltoSwitchParallelIOs::iid,
                                   "IZeltoSwitchParallelIOs",
                                   "ZeltoSwitchParallelIO",
                                   "ParallelIO",
                                   true,
                                   true,
                                   keysOf(IZeltoSwitchParallelIOs::iid, "IZeltoSwitchParallelIOs")};
    return row;
}
const CollectionRow& attenuatorsRow() {
    static const CollectionRow row{&IZeltoSwitchAttenuators::iid,
                                   "IZeltoSwitchAttenuators",
                                   "ZeltoSwitchAttenuator",
                                   "Attenuator",
                                   true,
                                   true,
                                   keysOf(IZeltoSwitchAttenuators::iid, "IZeltoSwitchAttenuators")};
    return row;
}

namespace {
// Made while the library loads (see platform/ForkGuard.h).
[[maybe_unused]] const bool rowsMadeAtLoad =
    (channelsRow(), classChannelsRow(), parallelIOsRow(), attenuatorsRow(), true);
} // namespace

HRESULT collectionCount(framework::CNode& node, const CollectionRow& row, LONG* val) {
    return getter(node, row.keys[0], Full, val, [&] {
        const auto* list = node.GetChildren(row.className);
        if (!list) return kNoList;
        *val = static_cast<LONG>(list->size());
        return S_OK;
    });
}

HRESULT collectionItem(framework::CNode& node, const CollectionRow& row, const IID& itemIid, BSTR Name,
                       void** val) {
    return method(
        node, row.keys[1], row.itemNeedsInit ? Full : NoInit, {framework::Output(val, "val")},
        [&] {
            return framework::Params(traceIn("Name", Name),
                                     CTraceParameter::OutUnknown("val", reinterpret_cast<IUnknown**>(val)));
        },
        [&]() -> HRESULT {
            std::string name = bstrToAnsiText(Name);
            if (row.qualifies) name = qualifyName(node, name);
            // Trimmed after qualifying, so qualifyName still sees the name as the caller sent it,
            // while the empty test and the lookup below work on the final text.
            name = framework::text::trim(name);
            const auto* list = node.GetChildren(row.className);
            if (!list) return kNoList;
            // An empty name means the only child, but just when the list holds exactly one. With
            // no child, or with two or more, an empty name goes through the lookup like any other.
            // The size test comes first, so front() is not reached on an empty list.
            framework::CNode* found = list->size() == 1 && name.empty()
                                          ? list->front()
                                          : node.FindChild(row.className, node.GetPhysicalName(name));
            if (!found) return node.ReportError(36);
            // By COM's rules a successful QueryInterface adds the reference that the caller must
            // release, so none is added here. Its failure code becomes the result of the call.
            return found->QueryInterface(itemIid, val);
        });
}

HRESULT collectionName(framework::CNode& node, const CollectionRow& row, LONG Index, BSTR* val) {
    return method(
        node, row.keys[2], Full, {framework::Output(val, "val")},
        [&] { return framework::Params(traceIn("Index", Index), traceOut("val", val)); },
        [&]() -> HRESULT {
            const auto* list = node.GetChildren(row.className);
            if (!list) return kNoList;
            // Index counts from 1. With three children, 1 to 3 are accepted and 3 reads element 2;
            // 0, negative numbers and 4 are refused before the subtraction below could leave the
            // list.
            if (Index < 1 || Index > static_cast<LONG>(list->size()))
                return node.ReportError(8, std::to_string(Index), "get_Name", "Index");
            // The cast is unchecked: it relies on the children listed under a row's class being
            // CRepCap nodes.
            auto* child = static_cast<framework::CRepCap*>((*list)[Index - 1]);
            // The reverse of the lookup in collectionItem, which turns the caller's name into a
            // physical one before it searches.
            store(node.GetVirtualName(row.repCapName, child->PhysicalName()), val);
            return S_OK;
        });
}

} // namespace driver
