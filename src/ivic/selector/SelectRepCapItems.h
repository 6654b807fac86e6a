#pragma once
// Resolves a repeated-capability selector into item objects of the session's driver object:
// parse first, then one collection lookup per selector path, by its first-level name.
#include <type_traits>
#include <vector>

#include "ivic/bridge/SessionBridge.h"
#include "ivic/bridge/StringMarshal.h"
#include "ivic/selector/RepCapSelectorParser.h"
#include "ivic/status/StatusTable.h"

namespace ivic {

namespace detail {
template <class Collection> struct ItemOf;
template <class Collection, class Item> struct ItemOf<HRESULT (Collection::*)(BSTR, Item**)> {
    using type = Item;
};
} // namespace detail

// Collection is the interface asked of the driver object (its get_Item gives some item
// interface); Item is what the caller wants of each item, asked of that returned object when it
// differs. On failure `items` holds what was obtained before; callers use none of it.
template <class Collection, class Item>
ViStatus selectRepCapItems(ViSession vi, ViConstString selector, bool allowRanges,
                           std::vector<CComPtr<Item>>& items) {
    items.clear();
    RepCapSelectorParser parser(selector);
    if (ViStatus s = parser.Parse(allowRanges); s != VI_SUCCESS) return reportSelectorError(vi, s);
    using Returned = typename detail::ItemOf<decltype(&Collection::get_Item)>::type;
    for (const RepCapSelectorParser::Path& path : parser.items()) {
        CComPtr<Collection> collection;
        if (ViStatus s = getSessionInterface(vi, collection); s != VI_SUCCESS) return s;
        CComPtr<Returned> returned;
        BstrArg name(path.front().c_str());
        if (ViStatus s = statusFromHResult(vi, collection->get_Item(name, &returned)); s != VI_SUCCESS)
            return s;
        if (!returned) return kGenericFailure;
        CComPtr<Item> item;
        if constexpr (std::is_same_v<Returned, Item>) {
            item = returned;
        } else if (FAILED(returned->QueryInterface(&item)) || !item) {
            return kGenericFailure;
        }
        items.push_back(item);
    }
    return VI_SUCCESS;
}

} // namespace ivic
