#include "driver/object/CollectionParts.h"

#include <algorithm>
#include <cctype>

#include "driver/frame/Body.h"
#include "driver/frame/CoreValue.h"
#include "framework/tree/CRepCap.h"

namespace driver {

namespace {

constexpr HRESULT kNoList = static_cast<HRESULT>(0x8000FFFFu);

std::string trimmed(std::string text) {
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    return text;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The key of a collection body: its interface and method, built once per row and method.
const framework::CMethodKey& keyOf(const CollectionRow& row, int method) {
    static const char* const names[] = {"get_Count", "get_Item", "get_Name"};
    static const framework::CMethodKey keys[4][3] = {
#define ZS_ROW_KEYS(r)                                                                                       \
    {framework::CMethodKey(*r().iid, r().interfaceName, names[0]),                                           \
     framework::CMethodKey(*r().iid, r().interfaceName, names[1]),                                           \
     framework::CMethodKey(*r().iid, r().interfaceName, names[2])}
        ZS_ROW_KEYS(channelsRow), ZS_ROW_KEYS(classChannelsRow), ZS_ROW_KEYS(parallelIOsRow),
        ZS_ROW_KEYS(attenuatorsRow)
#undef ZS_ROW_KEYS
    };
    const CollectionRow* rows[] = {&channelsRow(), &classChannelsRow(), &parallelIOsRow(), &attenuatorsRow()};
    for (int i = 0; i < 4; ++i)
        if (rows[i] == &row) return keys[i][method];
    return keys[0][method];
}

} // namespace

const CollectionRow& channelsRow() {
    static const CollectionRow row{
        &IZeltoSwitchChannels::iid, "IZeltoSwitchChannels", "ZeltoSwitchChannel", "Channel", true, true};
    return row;
}
const CollectionRow& classChannelsRow() {
    static const CollectionRow row{
        &IIviSwtchChannels::iid, "IIviSwtchChannels", "ZeltoSwitchChannel", "Channel", false, false};
    return row;
}
const CollectionRow& parallelIOsRow() {
    static const CollectionRow row{&IZeltoSwitchParallelIOs::iid,
                                   "IZeltoSwitchParallelIOs",
                                   "ZeltoSwitchParallelIO",
                                   "ParallelIO",
                                   true,
                                   true};
    return row;
}
const CollectionRow& attenuatorsRow() {
    static const CollectionRow row{&IZeltoSwitchAttenuators::iid,
                                   "IZeltoSwitchAttenuators",
                                   "ZeltoSwitchAttenuator",
                                   "Attenuator",
                                   true,
                                   true};
    return row;
}

HRESULT collectionCount(framework::CNode& node, const CollectionRow& row, LONG* val) {
    return getter(node, keyOf(row, 0), Full, val, [&] {
        const auto* list = node.GetChildren(row.className);
        if (!list) return kNoList;
        *val = static_cast<LONG>(list->size());
        return S_OK;
    });
}

HRESULT collectionItem(framework::CNode& node, const CollectionRow& row, const IID& itemIid, BSTR Name,
                       void** val, std::string (*qualify)(framework::CNode&, const std::string&)) {
    return method(
        node, keyOf(row, 1), row.itemNeedsInit ? Full : NoInit, {framework::Output(val, "val")},
        [&] {
            return framework::Params(traceIn("Name", Name),
                                     CTraceParameter::OutUnknown("val", reinterpret_cast<IUnknown**>(val)));
        },
        [&]() -> HRESULT {
            std::string name = bstrToAnsiText(Name);
            if (row.qualifies) name = qualify(node, name);
            name = trimmed(name);
            const auto* list = node.GetChildren(row.className);
            if (!list) return kNoList;
            framework::CNode* found = nullptr;
            if (list->size() == 1 && name.empty()) found = list->front();
            const std::string physical = found ? std::string() : node.GetPhysicalName(name);
            for (framework::CNode* child : *list) {
                if (found) break;
                if (sameIgnoringCase(static_cast<framework::CRepCap*>(child)->PhysicalName(), physical))
                    found = child;
            }
            if (!found) return node.ReportError(36);
            return found->QueryInterface(itemIid, val);
        });
}

HRESULT collectionName(framework::CNode& node, const CollectionRow& row, LONG Index, BSTR* val) {
    return method(
        node, keyOf(row, 2), Full, {framework::Output(val, "val")},
        [&] { return framework::Params(traceIn("Index", Index), traceOut("val", val)); },
        [&]() -> HRESULT {
            const auto* list = node.GetChildren(row.className);
            if (!list) return kNoList;
            if (Index < 1 || Index > static_cast<LONG>(list->size()))
                return node.ReportError(8, std::to_string(Index), "get_Name", "Index");
            auto* child = static_cast<framework::CRepCap*>((*list)[Index - 1]);
            store(node.GetVirtualName(row.repCapName, child->PhysicalName()), val);
            return S_OK;
        });
}

} // namespace driver
