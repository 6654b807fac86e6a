#pragma once
// The four collection interfaces of the driver object (Count, Item by name, Name by index) over the
// driver's child lists of one repeated-capability class. The product collections qualify a name
// with the card's slot first; the class channel collection takes the name as it comes and answers
// before Initialize too (it then finds no list).
#include <array>
#include <string>

#include "ZeltoSwitchInterfaces.h"
#include "framework/frame/CMethodKey.h"
#include "framework/tree/CNode.h"

namespace driver {

struct CollectionRow {
    const IID* iid;
    const char* interfaceName;
    const char* className; // the child class listed
    const char* repCapName;
    bool qualifies;     // the product collections qualify an item name first
    bool itemNeedsInit; // the class channel collection's Item answers uninitialised too
    std::array<framework::CMethodKey, 3> keys; // of get_Count, get_Item and get_Name
};

// The shared work, one implementation for the four interfaces.
HRESULT collectionCount(framework::CNode& node, const CollectionRow& row, LONG* val);
HRESULT collectionItem(framework::CNode& node, const CollectionRow& row, const IID& itemIid, BSTR Name,
                       void** val);
HRESULT collectionName(framework::CNode& node, const CollectionRow& row, LONG Index, BSTR* val);

// The core's qualification of an item name (the slot of a single card put in front).
std::string qualifyName(framework::CNode& node, const std::string& name);

const CollectionRow& channelsRow();
const CollectionRow& classChannelsRow();
const CollectionRow& parallelIOsRow();
const CollectionRow& attenuatorsRow();

template <class Interface, class Item, const CollectionRow& (*row)()>
class CollectionPart : public Interface {
public:
    HRESULT get_Count(LONG* val) override { return collectionCount(node(), row(), val); }
    HRESULT get_Item(BSTR Name, Item** val) override {
        return collectionItem(node(), row(), Item::iid, Name, reinterpret_cast<void**>(val));
    }
    HRESULT get_Name(LONG Index, BSTR* val) override { return collectionName(node(), row(), Index, val); }

protected:
    ~CollectionPart() = default;
    virtual framework::CNode& node() = 0;
};

} // namespace driver
